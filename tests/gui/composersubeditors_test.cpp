// Each "..." of the composer's value list, pressed in the window: the sub-editor it opens is
// answered as a user would, and what it gives comes back into the value and the memory editor.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>

#include <functional>

#include "controls/byteeditor.h"
#include "controls/databasegrid.h"
#include "dialogs/composerform.h"
#include "dialogs/composersubforms.h"
#include "formats/formats.h"
#include "formats/screen/spectrumcolors.h"
#include "model/newblocks.h"
#include "model/selection.h"
#include "model/userinterface.h"
#include "support/modaldriver.h"
#include "support/testsupport.h"

namespace vc::test {
namespace {

// A tape of one BASIC program: the palette loader with the 64 bytes 0 to 63.
std::string PaletteTap() {
    // The program is the palette loader's head, the 64 palette bytes and a closing 0x0D, so the
    // palette sits directly behind PaletteLoaderHead. The byte values equal their positions, which
    // lets a shifted or cut copy show up in the ULAPALETTE case.
    std::string program(PaletteLoaderHead.begin(), PaletteLoaderHead.end());
    for (int i = 0; i < 64; ++i) program += static_cast<char>(i);
    program += '\x0d';
    // Frames data as one TAP block: a length word with the low byte first, the flag, the data and
    // the parity. The length counts the flag and parity as well, hence the + 2: the 17-byte header
    // below gets the length 19, stored as 0x13 0x00.
    auto block = [](uint8_t flag, const std::string& data) {
        std::string b;
        b += static_cast<char>((data.size() + 2) & 0xFF);
        b += static_cast<char>((data.size() + 2) >> 8);
        b += static_cast<char>(flag);
        b += data;
        // Parity starts from the flag and takes in every data byte by XOR, so XORing the flag,
        // data and parity together gives 0.
        uint8_t parity = flag;
        for (char c : data) parity ^= static_cast<uint8_t>(c);
        return b + static_cast<char>(parity);
    };
    // The type byte 0 (a BASIC program) is built with a count, because a zero at the start of a
    // plain literal would end the string there. The name must fill exactly ten characters, so
    // "palette" is padded with three spaces.
    std::string header = std::string(1, '\0') + "palette   ";
    // Three words, low byte first: the data length, the start line and the offset of the
    // variables. The last equals the length because the program has no variables behind it.
    for (int v : {static_cast<int>(program.size()), 0, static_cast<int>(program.size())}) {
        header += static_cast<char>(v & 0xFF);
        header += static_cast<char>(v >> 8);
    }
    return block(0, header) + block(255, program);
}

// A nested composer is told by its caption.
std::function<bool(Tdatablockcomposerform*)> Titled(const char* caption) {
    // Only the pointer is captured, so the caption must outlive the returned function; string
    // literals do. The test is needed because the nested composer has the same class as the one
    // already open.
    return [caption](Tdatablockcomposerform* f) { return f->windowTitle() == QString::fromLatin1(caption); };
}

// Answers a nested composer: the values given, then OK.
void ComposeNested(const char* caption, std::vector<std::pair<int, std::string>> values) {
    // The values are captured by copy, as the handler runs when the nested form appears, after
    // this function has returned.
    WhenShown<Tdatablockcomposerform>(
        [values](Tdatablockcomposerform* nested) {
            // Rows that aren't named keep the value the form gave them. The DATASYMBOL case sets
            // rows 1, 3 and 5 only, and its expected text still has a polarity for both symbols.
            for (const auto& [row, text] : values) nested->Core().SetRowValue(row, text, false, false, true);
            nested->ClosingAction(ca_ok)->trigger();
        },
        Titled(caption));
}

// Each pair is a pulse and its repeat count, written to columns 1 and 2; an empty count means
// once. {"100", "3"} comes back as "100 *3" for tzxgenericpulses but as "100, 100, 100" for
// tzxpilotsyncsymbols.
void AnswerPulses(std::vector<std::pair<std::string, std::string>> lines) {
    WhenShown<TPulseSequenceEditorForm>([lines](TPulseSequenceEditorForm* editor) {
        TDatabaseTable& t = editor->Table()->Table();
        for (size_t i = 0; i < lines.size(); ++i) {
            // Rows count from 1 while i counts from 0. A line is added only when the table is too
            // short, so lines already there are overwritten first.
            if (static_cast<int>(i) >= t.RecordCount()) editor->AddLine(t.RecordCount() + 1);
            t.SetCell(1, static_cast<int>(i) + 1, lines[i].first);
            t.SetCell(2, static_cast<int>(i) + 1, lines[i].second);
        }
        editor->OkButton()->click();
    });
}

void ChooseFile(const std::string& path) {
    WhenShown<QFileDialog>([path](QFileDialog* dialog) {
        dialog->selectFile(QString::fromStdString(path));
        // QFileDialog::accept is protected, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(dialog, "accept");
    });
}

// Holds what the composer needs around it. The order of the members matters: scope refers to ui,
// so ui must be built before it and destroyed after it.
class ComposerSubEditors : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterFormats();
        InstallComposerWindow(nullptr);
        doc.SetListView(&list);
    }
    void TearDown() override {
        // The runner outlives a single test, so it is cleared here, and doc lets go of list before
        // the members are destroyed.
        ComposerRunner() = nullptr;
        doc.SetListView(nullptr);
    }

    TScriptedUserInterface ui;
    TUserInterfaceScope scope{ui};
    TSpectrumFile doc;
    TPlainBlockList list;
    TempDir files;
};

// Each case opens a fresh composer on one block type, selects a value row, presses its "..."
// button and checks what came back. The document with three groups is shared by all cases.
TEST_F(ComposerSubEditors, EveryDotsButtonOpensItsEditorAndTakesItsResult) {
    WriteFile(files / "x.vmf", "abc");
    WriteFile(files / "pal.tap", PaletteTap());
    // A 48K SNA is 27 bytes of registers followed by 49152 bytes of RAM.
    WriteFile(files / "snap.sna", std::string(27 + 49152, '\0'));
    for (int g = 0; g < 3; ++g) NewTapeBytesHeader(doc, 0, 0, "b" + std::to_string(g), -1);
    list.SetItemCount(doc.BlockCount());
    const std::string symbols2 = "#0: Pol.:Opposite as current; Pulses:855, 855\r#1: Pol.:Opposite as current; Pulses:1710, 1710";
    // Rows count from 1, as in Core().Value(). prepare may be null, but answer is called without a
    // test, so a case with nothing to answer passes an empty lambda.
    struct Case {
        const char* what;
        blocktypes type;
        int row;
        std::function<void(Tdatablockcomposerform&)> prepare;  // before the button
        std::function<void()> answer;                           // the sub-editor's user
        std::function<void(Tdatablockcomposerform&)> check;
    } cases[] = {
        {"READ: a file into the memory editor", metablock, 2,
         [&](Tdatablockcomposerform& f) { f.MemoryEditor()->FileQuery = [&](bool) { return QString::fromStdString((files / "x.vmf").string()); }; },
         [] {},
         [](Tdatablockcomposerform& f) {
             EXPECT_EQ(f.Core().Value(2), "x.vmf");
             EXPECT_EQ(f.Core().Memory, "abc");
             EXPECT_EQ(f.Core().Value(1), "3");
         }},
        {"BLOCK: a group of the document", tzxjumpblock, 1, nullptr,
         [] {
             WhenShown<Tselectblockform>([](Tselectblockform* s) {
                 // Items count from 0, so item 2 is the third group and the value reads "0003".
                 s->List()->setCurrentItem(s->List()->topLevelItem(2));
                 s->OkButton()->click();
             });
         },
         [](Tdatablockcomposerform& f) { EXPECT_EQ(f.Core().Value(1), "0003"); }},
        {"DSKATTR: +3 attributes", dskprogramheader, 4, nullptr,
         [] {
             WhenShown<TEditFileAttributesForm>([](TEditFileAttributesForm* a) {
                 EXPECT_TRUE(a->Box(2)->isEnabled());
                 a->Box(0)->setChecked(true);
                 a->Box(2)->setChecked(true);
                 a->accept();
             });
         },
         [](Tdatablockcomposerform& f) { EXPECT_EQ(f.Core().Value(4), "R.A"); }},
        {"MGTATTR: MGT attributes, no archive", mgtprogramheader, 4, nullptr,
         [] {
             WhenShown<TEditFileAttributesForm>([](TEditFileAttributesForm* a) {
                 EXPECT_FALSE(a->Box(2)->isEnabled());
                 a->Box(1)->setChecked(true);
                 a->accept();
             });
         },
         [](Tdatablockcomposerform& f) { EXPECT_EQ(f.Core().Value(4), ".H"); }},
        {"POKES: a nested composer of POKEs", tzxpoketrainerlist, 4, nullptr,
         [] { ComposeNested("Editing POKES...", {{1, "1"}, {2, "23296"}, {3, "201"}}); },
         [](Tdatablockcomposerform& f) { EXPECT_EQ(f.Core().Value(4).rfind("POKE 23296,201;", 0), 0u) << f.Core().Value(4); }},
        {"PULSESYMBOL: a nested composer of pilot/sync symbols", tzxgeneralizeddatablock, 1, nullptr,
         [] { ComposeNested("Editing Pilot/Sync symbols...", {{1, "1"}, {2, "3"}, {3, "2168"}}); },
         [](Tdatablockcomposerform& f) { EXPECT_EQ(f.Core().Value(1), "#0: Pol.:Force high; Pulses:2168"); }},
        {"DATASYMBOL: a nested composer of data symbols", tzxgeneralizeddatablock, 3, nullptr,
         [] { ComposeNested("Editing data symbols...", {{1, "2"}, {3, "855, 855"}, {5, "1710, 1710"}}); },
         [&](Tdatablockcomposerform& f) {
             // Symbols are parted by a carriage return, the same form symbols2 uses to set up the
             // two sequence cases.
             EXPECT_EQ(f.Core().Value(3), "#0: Pol.:Opposite as current; Pulses:855, 855\r"
                                          "#1: Pol.:Opposite as current; Pulses:1710, 1710");
         }},
        {"PULSESEQUENCE: the pulse editor, repeats written", tzxgenericpulses, 1, nullptr,
         [] { AnswerPulses({{"100", "3"}, {"200", ""}}); },
         [](Tdatablockcomposerform& f) { EXPECT_EQ(f.Core().Value(1), "100 *3, 200"); }},
        {"PULSESEQUENCE255: every pulse written out", tzxpilotsyncsymbols, 3, nullptr,
         [] { AnswerPulses({{"100", "3"}}); },
         [](Tdatablockcomposerform& f) { EXPECT_EQ(f.Core().Value(3), "100, 100, 100"); }},
        {"PILOTSYMBOLSEQ: the symbols by name", tzxgeneralizeddatablock, 2,
         [&](Tdatablockcomposerform& f) { f.Core().SetRowValue(1, symbols2, false, false, true); },
         [] {
             WhenShown<TPulseSequenceEditorForm>([](TPulseSequenceEditorForm* e) {
                 EXPECT_EQ(e->Table()->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Symbol"));
                 e->Table()->Table().SetCell(1, 1, "1");
                 e->Table()->Table().SetCell(2, 1, "5");
                 e->OkButton()->click();
             });
         },
         [](Tdatablockcomposerform& f) { EXPECT_EQ(f.Core().Value(2), "#1 *5"); }},
        {"DATASYMBOLSEQ: the symbols of the memory editor's bits", tzxgeneralizeddatablock, 4,
         [&](Tdatablockcomposerform& f) {
             // With two symbols defined, one bit is enough to name one, so the single byte below
             // gives eight rows.
             f.Core().SetRowValue(3, symbols2, false, false, true);
             f.MemoryEditor()->Table().SetDataBlock(std::string(1, '\xA5'));
         },
         [] {
             WhenShown<TPulseSequenceEditorForm>([](TPulseSequenceEditorForm* e) {
                 // One bit a symbol: eight of them; the first one becomes 0.
                 EXPECT_EQ(e->Table()->model()->rowCount(), 8);
                 // Bits are read from the highest down: 0xA5 is 10100101, and clearing the first
                 // leaves 00100101, which is 0x25. The value shows only the count, while the bits
                 // themselves go to Memory.
                 e->Table()->Table().SetCell(1, 1, "0");
                 e->OkButton()->click();
             });
         },
         [](Tdatablockcomposerform& f) {
             EXPECT_EQ(f.Core().Value(4), "{8 total symbols}");
             EXPECT_EQ(f.Core().Memory, std::string(1, '\x25'));
         }},
        {"Z80SNA: a snapshot file", mgt48ksnapshotheader, 3, nullptr,
         [&] { ChooseFile((files / "snap.sna").string()); },
         [&](Tdatablockcomposerform& f) { EXPECT_EQ(f.Core().Value(3), (files / "snap.sna").string()); }},
        {"ULAPALETTE: a palette tape, shown by its name", ulapluspalette, 2, nullptr,
         [&] { ChooseFile((files / "pal.tap").string()); },
         [](Tdatablockcomposerform& f) {
             EXPECT_EQ(f.Core().Value(2), "pal.tap");
             std::string bytes;
             for (int i = 0; i < 64; ++i) bytes += static_cast<char>(i);
             EXPECT_EQ(f.MemoryEditor()->Table().DataBlock(), bytes);
         }},
        {"ULABYTES: the palette editor", ulapluspalette, 1, nullptr,
         [] {
             WhenShown<TPaletteEditorForm>([](TPaletteEditorForm* p) {
                 p->SelectColour(0);
                 // The sliders at 7, 7 and 3 fill fields of three, three and two bits, so all
                 // eight bits are set and the byte is 255.
                 p->SetSliders(7, 7, 3);
                 p->accept();
             });
         },
         [](Tdatablockcomposerform& f) {
             // The size is asserted first so that the index below can't run past an empty block.
             ASSERT_EQ(f.MemoryEditor()->Table().DataSize(), 64);
             EXPECT_EQ(static_cast<uint8_t>(f.MemoryEditor()->Table().DataBlock()[0]), 255);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TSpectrumFile working;
        TComposerCore core(working);
        TComposerRequest request;
        // With a single type on offer the form must start on it, which the assertion after
        // Prepare() confirms. A failed assertion there ends the whole test, not just this case.
        request.ComposableTypes = {c.type};
        request.DocumentFile = &doc;
        Tdatablockcomposerform form(nullptr, core, request);
        form.Prepare();
        form.show();
        QApplication::processEvents();
        ASSERT_EQ(core.CurrentBlockType, c.type);
        if (c.prepare) c.prepare(form);
        // The model counts rows from 0, and column 1 holds the values. Making the cell current is
        // what brings up the button checked next.
        form.ValueList()->setCurrentIndex(form.ValueList()->model()->index(c.row - 1, 1));
        ASSERT_TRUE(form.SearchButton()->isVisible()) << "the value's \"...\" over its cell";
        // The answer must be registered before the click, since the click is what opens the
        // sub-editor it waits for.
        c.answer();
        form.SearchButton()->click();
        QApplication::processEvents();
        c.check(form);
        form.hide();
    }
}

}  // namespace
}  // namespace vc::test
