// The clipboard's plain-text form keeps every byte: copied, taken back as text and pasted.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "quillmere/window/filecommands.h"
#include "windowfixture.h"

namespace vc::quill {
namespace {

using ClipboardText = QuillWindowFixture;

TEST_F(ClipboardText, EveryByteComesBackFromThePlainText) {
    std::string all;
    for (int b = 32; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_EQ(vc::quill::ClipboardBytes(vc::quill::ClipboardText(all)), all);
    // Through the clipboard: a row of the bytes Windows-1252 leaves undefined, between other rows,
    // copied and pasted as plain text only (as another program would give it back).
    const std::string odd = "a\x81\x8D\x8F\x90\x9D\x80\xFFz";
    const std::string cur(1, static_cast<char>(item::Cursor));
    Form(emText, {"above", odd + cur, "below"});
    form_->Document().SelectionStart = {1, 1};
    form_->Document().SelectionEnd = {static_cast<int>(odd.size()) + 1, 1};
    ASSERT_TRUE(form_->FileCommands().CopyCutDeleteSelection(0));
    const QString text = QGuiApplication::clipboard()->mimeData()->text();
    EXPECT_FALSE(text.contains(QChar(0xFFFD)));
    auto* plain = new QMimeData;
    plain->setText(text);
    QGuiApplication::clipboard()->setMimeData(plain);
    Form(emText, {"x", cur, "y"});
    form_->FileCommands().PasteFromClipboard();
    EXPECT_EQ(form_->Document().Rows[1], odd + cur);
}

}  // namespace
}  // namespace vc::quill
