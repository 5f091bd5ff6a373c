// The syntax check of the editor window and the analysis window's tree.
#include <gtest/gtest.h>

#include <QProgressBar>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>

#include <filesystem>
#include <memory>

#include "platform/commandline.h"
#include "platform/registry.h"
#include "quillmere/window/analysisform.h"
#include "quillmere/window/quillmainform.h"

namespace vc::quill {
namespace {

// Marks the caret inside a row: the tests place this byte in the text where the caret is to be.
const std::string kCur(1, static_cast<char>(item::Cursor));

// Gives each test one editor window with its own settings folder and an empty command line, so
// neither stored settings nor the test runner's arguments affect it.
class QuillAnalysis : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(settings_.isValid());
        SetSettingsDirectory(std::filesystem::path(settings_.path().toStdString()));
        SetCommandLineArguments(std::vector<std::string>{});
    }
    void TearDown() override {
        // The window goes first, while the temporary settings folder is still set, so anything it
        // stores on closing does not reach the real one.
        form_.reset();
        SetSettingsDirectory({});
        SetCommandLineArguments(std::vector<std::string>{});
    }
    // Replaces the window of an earlier call, so a reference from that call must not be used any
    // more. The layout is renewed last, because it depends on the mode and the rows.
    Tmainform& Form(int mode, const TStringList& rows) {
        form_ = std::make_unique<Tmainform>();
        form_->resize(640, 400);
        form_->SetEditorMode(mode);
        form_->Document().SetRows(rows);
        form_->Relayout();
        return *form_;
    }
    // The node's children's texts in order.
    static QStringList Children(const QTreeWidgetItem* node) {
        QStringList texts;
        for (int i = 0; node && i < node->childCount(); ++i) texts << node->child(i)->text(0);
        return texts;
    }
    // Finds a direct child by its exact text. A null node gives null, so calls can be nested, and
    // Children then returns an empty list and the test fails without a crash.
    static QTreeWidgetItem* Child(QTreeWidgetItem* node, const QString& text) {
        for (int i = 0; node && i < node->childCount(); ++i)
            if (node->child(i)->text(0) == text) return node->child(i);
        return nullptr;
    }

    QTemporaryDir settings_;
    std::unique_ptr<Tmainform> form_;
};

TEST_F(QuillAnalysis, CheckShowsOkayOrTheErrorAndMovesTheCaret) {
    // The literals are split after a byte such as \xF5 because a hex escape takes in every hex
    // digit that follows, so the 1 would become part of it.
    Tmainform& form = Form(emBasic, {kCur + "  10\xF5" "1", "  20\xF1=1"});
    EXPECT_FALSE(CheckSyntax(form, nullptr));
    EXPECT_EQ(form.SyntaxState(), 1);
    // The error is in the second row: four characters of line number, the keyword byte, then the
    // equals sign where a variable should be. That is position 6, counted from 1.
    EXPECT_EQ(form.Document().CaretRow, 1);
    EXPECT_EQ(form.Document().CaretPos, 6);
    EXPECT_EQ(form.SyntaxHelpButton()->text(),
              "Syntax error! Expecting shortnumvariable longnumvariable stringvariable");
    EXPECT_TRUE(form.SyntaxHelpButton()->styleSheet().contains("red"));
    form.Document().SetRows({kCur + "  10\xF5" "1", "  20\xF1" "a=1"});
    form.Relayout();
    EXPECT_TRUE(CheckSyntax(form, nullptr));
    EXPECT_EQ(form.SyntaxHelpButton()->text(), "Basic program okay!");
    // SetRows put the caret back into the first row, and a check without errors leaves it there.
    EXPECT_EQ(form.Document().CaretRow, 0);
    // The check ran through the window's progress bar, which is hidden again.
    ASSERT_NE(form.ProgressBar(), nullptr);
    EXPECT_GT(form.ProgressBar()->maximum(), 10);
    EXPECT_EQ(form.ProgressBar()->value(), form.ProgressBar()->maximum());
    EXPECT_TRUE(form.ProgressBar()->isHidden());

    Tmainform& vars = Form(emVariables, {kCur + "\xF1" "a=1"});
    EXPECT_TRUE(CheckSyntax(vars, nullptr));
    EXPECT_EQ(vars.SyntaxHelpButton()->text(), "Variables listing okay!");
    // Typing makes the state unchecked again.
    vars.KeyPress("x");
    // The state is -1 for unchecked, 0 for okay and 1 for an error. An edit has to reset it, or
    // the old verdict would stand for the changed text.
    EXPECT_EQ(vars.SyntaxState(), -1);

    Tmainform& text = Form(emText, {kCur + "abc"});
    // There is nothing to check in text mode, so the result is false although no error was found,
    // and the state stays unchecked.
    EXPECT_FALSE(CheckSyntax(text, nullptr));
    EXPECT_EQ(text.SyntaxState(), -1);
}

TEST_F(QuillAnalysis, MenuHoldsTheActionsForBasicAndVariablesMode) {
    Tmainform& form = Form(emBasic, {kCur + "  10\xF5" "1"});
    auto* check = form.findChild<QAction*>("SyntaxCheckAction");
    auto* scan = form.findChild<QAction*>("ScanVariablesAction");
    ASSERT_TRUE(check && scan);
    EXPECT_EQ(check->text(), "&Check syntax");
    EXPECT_EQ(scan->text(), "Scan all &variables and procedures");
    check->trigger();
    EXPECT_EQ(form.SyntaxState(), 0);
    scan->trigger();
    // The analysis window is found as a child of the editor window, which therefore owns it.
    auto* analysis = form.findChild<TBasicAnalysisForm*>();
    ASSERT_TRUE(analysis);
    EXPECT_TRUE(analysis->isVisible());
    EXPECT_EQ(analysis->windowTitle(), "Basic analysis...");
    EXPECT_EQ(analysis->refreshbutton->text(), "Refresh");
    EXPECT_EQ(analysis->refreshbutton->toolTip(), "refreshes the analysis");
    EXPECT_EQ(analysis->HelpContext(), 270);
}

TEST_F(QuillAnalysis, TreeOfTheScan) {
    Tmainform& form = Form(emBasic, {kCur + "  10\xEC" "100:\xED" "200:\xF1" "b=a", "  20\xF1" "a=1:\xEF\"x\":\xF8\"y\"",
                                     "_:\xFE", " 100\xEC" "10", " 200\xFE"});
    TBasicAnalysisForm analysis(&form);
    analysis.ShowAnalysis();
    QTreeWidget* tree = analysis.TreeView1;
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    QTreeWidgetItem* programs = tree->topLevelItem(0);
    QTreeWidgetItem* variables = tree->topLevelItem(1);
    EXPECT_EQ(programs->text(0), "Programs");
    EXPECT_EQ(variables->text(0), "Variables");
    EXPECT_EQ(programs->data(0, TBasicAnalysisForm::ImageRole).toInt(), 2);
    EXPECT_EQ(variables->data(0, TBasicAnalysisForm::ImageRole).toInt(), 0);
    // Sorted by the number each text ends in, texts without one first.
    EXPECT_EQ(Children(programs), (QStringList{"LOAD", "RETURN", "SAVE", "GOTO 10", "GOTO 100", "GOSUB 200"}));
    EXPECT_EQ(Children(variables), (QStringList{"a", "b"}));
    EXPECT_EQ(Children(Child(variables, "a")), (QStringList{"line 10", "line 20"}));
    EXPECT_EQ(Children(Child(programs, "RETURN")), (QStringList{"line 20", "line 200"}));
    EXPECT_EQ(Child(programs, "GOSUB 200")->data(0, TBasicAnalysisForm::ImageRole).toInt(), 6);
    EXPECT_EQ(Child(programs, "GOTO 10")->data(0, TBasicAnalysisForm::ImageRole).toInt(), 5);
    EXPECT_EQ(Child(Child(variables, "a"), "line 20")->data(0, TBasicAnalysisForm::ImageRole).toInt(), 10);

    // A syntax error stops the scan there, and the refresh shows what was scanned.
    form.Document().SetRows({kCur + "  10\xF1" "a=1", "  20\xF1=", "  30\xF1" "z=1"});
    form.Relayout();
    analysis.refreshbuttonClick();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(Children(tree->topLevelItem(0)), QStringList{"a"});
}

TEST_F(QuillAnalysis, ProceduresInBetaBasic) {
    Tmainform& form = Form(emBasic, {kCur + "  10\x81" "box x: END PROC", "  20 box 1"});
    form.SetDialect(3);
    form.Relayout();
    TBasicAnalysisForm analysis(&form);
    analysis.ShowAnalysis();
    QTreeWidget* tree = analysis.TreeView1;
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "Procedures");
    EXPECT_EQ(Children(Child(tree->topLevelItem(0), "box")), (QStringList{"line 10", "line 20"}));
}

TEST_F(QuillAnalysis, ClickOnALineGoesThere) {
    EXPECT_LT(TBasicAnalysisForm::TreeView1Compare("line 9", "line 10"), 0);
    EXPECT_LT(TBasicAnalysisForm::TreeView1Compare("b", "a1"), 0);
    EXPECT_LT(TBasicAnalysisForm::TreeView1Compare("a1", "b1"), 0);
    EXPECT_EQ(TBasicAnalysisForm::TreeView1Compare("x", "x"), 0);

    Tmainform& form = Form(emBasic, {kCur + "   5\xF1" "a=1", "  10\xF1" "b=a", "  20\xEC" "30"});
    TBasicAnalysisForm analysis(&form);
    analysis.ShowAnalysis();
    QTreeWidget* tree = analysis.TreeView1;
    // An item inside a closed branch has no rectangle, so the tree is opened and its pending
    // events are handled before positions are asked for.
    tree->expandAll();
    QApplication::processEvents();
    QTreeWidgetItem* variables = nullptr;
    // Looked up by name, since its index depends on which other groups the scan filled.
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(0) == "Variables") variables = tree->topLevelItem(i);
    ASSERT_TRUE(variables);
    QTreeWidgetItem* line = Child(Child(variables, "a"), "line 10");
    ASSERT_TRUE(line);
    const QRect rect = tree->visualItemRect(line);
    ASSERT_FALSE(rect.isEmpty());
    // Right of the text: nothing.
    analysis.TreeView1MouseUp(QPoint(rect.right() - 2, rect.center().y()));
    // The item's rectangle reaches past its text, so the click handler has to tell the text from
    // the empty space behind it.
    EXPECT_EQ(form.Document().CaretRow, 0);
    // On the text: the caret goes to line 10.
    analysis.TreeView1MouseUp(QPoint(rect.left() + tree->iconSize().width() + 10, rect.center().y()));
    EXPECT_EQ(form.Document().CaretRow, 1);
    EXPECT_EQ(form.Document().CaretPos, 1);
}

TEST_F(QuillAnalysis, BetaBasicFunctionAtTheCaretInTheStatusBar) {
    // The help looked up after FN is that of the function its letter stands for in the dialect.
    Tmainform& form = Form(emBasic, {"  10\xF5\xA8" + kCur + "B$(5)"});
    form.SetDialect(3);
    form.Relayout();
    form.RepaintEditor(false);
    form.UpdateStatus();
    // The caret stands between the FN byte and the letter B, and in dialect 3 the pair B$ means
    // BIN$.
    EXPECT_TRUE(form.SyntaxHelpButton()->text().startsWith("BIN$(number)")) << form.SyntaxHelpButton()->text().toStdString();
    Tmainform& four = Form(emBasic, {"  10\xF5\xA8" + kCur + "F$(5)"});
    // Another dialect has its own table: in dialect 4, F$ leads to the help for FP$. The earlier
    // window no longer exists at this point.
    four.SetDialect(4);
    four.Relayout();
    four.RepaintEditor(false);
    four.UpdateStatus();
    EXPECT_TRUE(four.SyntaxHelpButton()->text().startsWith("FP$(expression)")) << four.SyntaxHelpButton()->text().toStdString();
}

}  // namespace
}  // namespace vc::quill
