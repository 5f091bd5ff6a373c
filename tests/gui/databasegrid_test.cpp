// The database grid's table: column lists, types and headers, record operations, marks, lookups
// with their incremental search, widths as text; and the floating combo box and cell button over
// the current cell of the widget, offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

#include <initializer_list>
#include <string>
#include <vector>

#include "controls/databasegrid.h"
#include "controls/databasetable.h"
#include <QFontMetrics>

namespace vc {
namespace {

// A table keyed by its first column, holding the records given.
void Keyed(TDatabaseTable& t, const std::string& columns, std::initializer_list<const char*> records) {
    // The columns come first because a key name is accepted only if it is among them; an unknown
    // one leaves the table without a key.
    t.SetDatabaseColumns(columns);
    // The key is the text before the first bar. With a single column there is no bar, find returns
    // npos and substr takes the whole name.
    t.SetPrimaryKeyColumn(columns.substr(0, columns.find('|')));
    // A table starts with one empty record, and the first AddRecord fills it. Three texts thus
    // give three records, and an empty list leaves that one empty record.
    for (const char* record : records) t.AddRecord(record);
}

// Every lookup cell of t resolves to that column of other.
void LookInto(TDatabaseTable& t, TDatabaseTable& other, const std::string& column) {
    // The other table is captured by reference and must live as long as lookups run through t. The
    // column name is copied, so a temporary will do.
    t.OnLookUpColumnChange = [&other, column](const std::string&, int, int, TDatabaseTable*& grid,
                                              std::string& result) {
        grid = &other;
        result = column;
    };
}

TEST(DatabaseTable, ColumnListsTypesAndHeaders) {
    TDatabaseTable t;
    EXPECT_EQ(t.ColumnCount(), 1) << "an empty column list still gives one column";
    t.SetDatabaseColumns("A|B|C");
    EXPECT_TRUE(t.HasChanged());
    EXPECT_TRUE(t.Modified());
    // Names match without regard to case and take the table's own spelling, and names that are not
    // columns are dropped: "b|X" becomes "B".
    t.SetLookupColumns("b|X");
    EXPECT_EQ(t.LookupColumns(), "B");
    EXPECT_EQ(t.NormalizeColumnList("c|a|nope"), "C|A");
    EXPECT_EQ(TDatabaseTable::RemoveColumnFromList("b", "A|B|C"), "A|C");
    std::string list;
    bool exists = false;
    // The third argument receives the new list and the fourth tells whether the column exists in
    // the table. Adding "c" to "A" gives "A|C"; adding "a" finds it there already and leaves "A".
    t.AddColumnToList("c", "A", list, exists);
    EXPECT_TRUE(exists);
    EXPECT_EQ(list, "A|C");
    t.AddColumnToList("a", "A", list, exists);
    EXPECT_EQ(list, "A");
    t.AddColumnToList("Q", "", list, exists);
    EXPECT_FALSE(exists);
    EXPECT_EQ(t.IndexOfColumn("c"), 2);
    EXPECT_EQ(t.IndexOfColumn("D"), -1);

    // Types are normalised like column names, but an unknown type is not dropped, since that would
    // shift the later ones. It becomes Text.
    t.SetColumnTypes("number|FILE|foo");
    EXPECT_EQ(t.ColumnTypes(), "Number|File|Text");
    t.SetColumnTypes("Text|Text|Text");
    t.SetPrimaryKeyColumn("a");
    EXPECT_EQ(t.PrimaryKeyColumn(), "A");
    EXPECT_EQ(t.ColumnTypes(), "Number|Text|Text") << "the key column is a number whatever was given";
    // An unknown key column clears the key instead of keeping the old one.
    t.SetPrimaryKeyColumn("zz");
    EXPECT_EQ(t.PrimaryKeyColumn(), "");

    EXPECT_EQ(t.HeaderText(1), "B") << "no headers: the names";
    // Headers keep their places: an empty first heading does not shift the later ones.
    t.SetColumnHeaders("|Second|Third|Extra");
    // The list always has one heading for each column: "Extra" is cut off here, and "One" alone is
    // filled up to "One||" below.
    EXPECT_EQ(t.ColumnHeaders(), "|Second|Third");
    EXPECT_EQ(t.HeaderText(0), "");
    EXPECT_EQ(t.HeaderText(1), "Second");
    EXPECT_EQ(t.HeaderText(2), "Third");
    t.SetColumnHeaders("One");
    EXPECT_EQ(t.ColumnHeaders(), "One||");
    t.SetDatabaseColumns("A|B|C");  // written again: the headers stay where they are
    EXPECT_EQ(t.HeaderText(0), "One");
    EXPECT_EQ(t.HeaderText(2), "");

    t.SetRecordCount(0);
    // Zero and negative counts are held at 1, as a table never has fewer records than that.
    t.SetRecordCount(-5);
    EXPECT_EQ(t.RecordCount(), 1);
    t.SetRecordCount(3);
    EXPECT_EQ(t.RecordCount(), 3);
}

TEST(DatabaseTable, MovingAColumnMovesItsNameTypeHeadingAndCells) {
    TDatabaseTable t;
    t.SetDatabaseColumns("A|B|C");
    t.SetColumnTypes("Text|File|Number");
    t.SetColumnHeaders("|hb|hc");
    t.AddRecord("1|2|3");
    // Column 0 goes to place 2, so A, B, C becomes B, C, A. Names, types and headings have to move
    // in step, and A's empty heading moves as well: "|hb|hc" becomes "hb|hc|".
    t.MoveColumn(0, 2);
    EXPECT_EQ(t.DatabaseColumns(), "B|C|A");
    EXPECT_EQ(t.ColumnTypes(), "File|Number|Text");
    EXPECT_EQ(t.ColumnHeaders(), "hb|hc|");
    // Cells are addressed by column, counted from 0, and then by record, counted from 1.
    EXPECT_EQ(t.Cell(2, 1), "1");
    EXPECT_EQ(t.Cell(0, 1), "2");
}

// Gives each test a table of Id and Name with Id as its key and automatic keys switched on, so the
// lone record holds key "1" before the test begins.
class KeyedTable : public ::testing::Test {
protected:
    void SetUp() override {
        t.SetDatabaseColumns("Id|Name");
        t.SetPrimaryKeyColumn("Id");
        // Switching this on gives the record already there its key, as the first check of the next
        // test shows.
        t.SetAutoInitPrimaryKey(true);
    }
    TDatabaseTable t;
};

TEST_F(KeyedTable, AutoInitAndAddingRecords) {
    EXPECT_EQ(t.Cell(0, 1), "1");
    int lines = 0;
    t.OnLinesChanged = [&] { ++lines; };
    t.AddRecord("1|first");
    EXPECT_EQ(t.RecordCount(), 1) << "the record empty apart from its key is filled";
    EXPECT_EQ(t.Cell(1, 1), "first");
    t.AddRecord("2|second");
    t.AddRecord("3|third");
    EXPECT_EQ(t.RecordCount(), 3);
    // Inserting at 1 pushes the present records down, so "first" is now record 2. The given key 9
    // is taken as it is; keys need not be in order.
    t.InsertRecord("9|new", 1);
    EXPECT_EQ(t.RecordCount(), 4);
    EXPECT_EQ(t.Cell(0, 1), "9");
    EXPECT_EQ(t.Cell(1, 2), "first");
    // A position past the end means the end: 99 becomes record 5. The unknown column "nothing" is
    // dropped together with its value, and as no Id was given the new key stays empty.
    t.InsertRecordByColumns("name|nothing", "byname|x", 99);
    EXPECT_EQ(t.RecordCount(), 5);
    EXPECT_EQ(t.Cell(1, 5), "byname");
    EXPECT_EQ(t.Cell(0, 5), "");
    // Three adds and two inserts make five calls. The first add counts too, although it only
    // filled a record and left the count at 1.
    EXPECT_EQ(lines, 5);
    EXPECT_TRUE(t.IsRecordEmpty(5, false) == false);
    EXPECT_FALSE(t.IsRecordEmpty(0, false)) << "no such record";

    // A read-only table refuses to add, delete or clear without any error, so callers have to
    // check the result themselves.
    t.SetReadOnlyDatabase(true);
    t.AddRecord("7|refused");
    t.DeleteRecord(1);
    t.ClearRecord(2);
    EXPECT_EQ(t.RecordCount(), 5);
    EXPECT_EQ(t.Cell(1, 2), "first");
}

// Changes made in an update reach each hook once at its end, also when updates nest; the cells
// and the record count change at once all the same.
TEST_F(KeyedTable, AnUpdateTellsTheHooksOnceAtItsEnd) {
    int structure = 0, repaint = 0, place = 0, lines = 0;
    t.OnStructureChanged = [&] { ++structure; };
    t.OnRepaint = [&] { ++repaint; };
    t.OnPlaceCellEditors = [&] { ++place; };
    t.OnLinesChanged = [&] { ++lines; };
    t.BeginUpdate();
    t.SetRecordCount(3);
    t.BeginUpdate();
    // Ends at an inner level, so these three changes are still held back when the insert below
    // follows.
    for (int r = 1; r <= 3; ++r) t.SetCell(1, r, "name");
    t.EndUpdate();
    t.InsertRecord("4|more", 2);
    // The three records plus the inserted one. The old record 2 with "name" has become record 3.
    EXPECT_EQ(t.RecordCount(), 4);
    EXPECT_EQ(t.Cell(1, 2), "more");
    EXPECT_EQ(t.Cell(1, 3), "name");
    EXPECT_EQ(structure + repaint + place + lines, 0) << "nothing told while the update runs";
    t.EndUpdate();
    EXPECT_EQ(structure, 1);
    EXPECT_EQ(repaint, 1);
    EXPECT_EQ(place, 1);
    EXPECT_EQ(lines, 1);
    // The level must not fall below zero, or a later BeginUpdate would no longer hold the hooks
    // back.
    t.EndUpdate();  // one too many changes nothing
    t.SetCell(1, 1, "again");
    EXPECT_EQ(repaint, 2) << "out of an update each change is told at once";
}

TEST_F(KeyedTable, DeletingRecords) {
    t.AddRecord("1|a");
    t.AddRecord("2|b");
    t.AddRecord("3|c");
    // Positions outside the table are moved to the nearest record: 0 deletes the first and 99 the
    // last. From a, b, c this leaves b, c and then b alone.
    t.DeleteRecord(0);
    EXPECT_EQ(t.RecordCount(), 2);
    EXPECT_EQ(t.Cell(1, 1), "b");
    t.DeleteRecord(99);
    EXPECT_EQ(t.RecordCount(), 1);
    EXPECT_EQ(t.Cell(1, 1), "b");
    // The last record cannot be removed, as a table keeps at least one. It is emptied instead, and
    // its key goes from 2 to the automatic 1.
    t.DeleteRecord(1);
    EXPECT_EQ(t.RecordCount(), 1);
    EXPECT_EQ(t.Cell(1, 1), "");
    EXPECT_EQ(t.Cell(0, 1), "1") << "a cleared last record gets its key again";
}

TEST_F(KeyedTable, MarkedRecordsFollowTheirKeys) {
    for (const char* r : {"1|a", "3|b", "12|c"}) t.AddRecord(r);
    int marks = 0;
    t.OnMarksChanged = [&] { ++marks; };
    // Marks name keys, not positions: records 2 and 3 are marked because they hold keys 3 and 12.
    // Key 12 also must not be mistaken for key 1.
    t.SetMarkedIds("3|12");
    EXPECT_TRUE(t.IsMarked(3));
    EXPECT_TRUE(t.IsMarked(2));
    EXPECT_FALSE(t.IsMarked(1));
    t.DeleteRecord(2);  // the record with key 3
    EXPECT_EQ(t.MarkedIds(), "12");
    // One call came from setting the marks and one from the deletion, which took key 3 out of the
    // list.
    EXPECT_EQ(marks, 2);
    // The record with key 12 has moved up from place 3 to place 2 and keeps its mark.
    EXPECT_TRUE(t.IsMarked(2));
    t.DeleteRecord(2);
    EXPECT_EQ(t.MarkedIds(), "");
}

TEST_F(KeyedTable, EditingAndDeletingCells) {
    t.AddRecord("1|a");
    t.SetDeniedColumns("Name");
    std::vector<std::string> changed;
    t.OnCellValueChanged = [&](int, int, const std::string& column, const std::string& value) {
        changed.push_back(column + "=" + value);
    };
    EXPECT_FALSE(t.BeginEdit(1, 1));
    // EndEdit may still arrive after a refused BeginEdit. It must drop the typed text and raise no
    // event, as the list of changes further down shows.
    t.EndEdit(1, 1, "typed");
    EXPECT_EQ(t.Cell(1, 1), "a") << "a refused edit puts the old value back";
    EXPECT_TRUE(t.BeginEdit(0, 1));
    t.EndEdit(0, 1, "5");
    EXPECT_EQ(t.Cell(0, 1), "5");
    EXPECT_TRUE(t.BeginEdit(0, 1));
    t.EndEdit(0, 1, "5");  // unchanged: no event unless asked for
    // With this set, ending an edit raises the event even if the value is the same.
    t.ChangedOnEdited = true;
    EXPECT_TRUE(t.BeginEdit(0, 1));
    t.EndEdit(0, 1, "5");
    // The first entry is the change from 1 to 5, the second the repeated 5 with ChangedOnEdited.
    // The edit in between adds nothing.
    EXPECT_EQ(changed, (std::vector<std::string>{"Id=5", "Id=5"}));

    t.CurrentCol = 1;
    t.CurrentRow = 1;
    EXPECT_FALSE(t.DeleteCurrentCell()) << "cell deletion is off";
    t.AllowCellDeletion = true;
    // The result does not tell whether a value was removed: it is true here as well, where the
    // denied column keeps its text.
    EXPECT_TRUE(t.DeleteCurrentCell());
    EXPECT_EQ(t.Cell(1, 1), "a") << "a denied column keeps its value";
    t.CurrentCol = 0;
    EXPECT_TRUE(t.DeleteCurrentCell());
    // An automatic key is given only to a record that is wholly empty, and Name still holds "a".
    EXPECT_EQ(t.Cell(0, 1), "") << "the record still holds a name: no key of its own again";
    t.SetDeniedColumns("");
    t.CurrentCol = 1;
    EXPECT_TRUE(t.DeleteCurrentCell());
    t.CurrentCol = 0;
    EXPECT_TRUE(t.DeleteCurrentCell());
    // With Name and Id both emptied the record is blank, so the automatic key 1 returns.
    EXPECT_EQ(t.Cell(0, 1), "1") << "the lone record, empty now, gets its key again";
}

TEST(DatabaseTable, LookupsResolveThroughOtherTables) {
    TDatabaseTable colours;
    Keyed(colours, "Code|Colour", {"r|Red", "G|Green", "gr|Grey"});

    TDatabaseTable items;
    items.SetDatabaseColumns("Id|Paint");
    items.SetLookupColumns("Paint");
    items.AddRecord("1|g");
    EXPECT_EQ(items.DisplayText(1, 1), "g") << "no combo box and no handler: no lookup";
    // A lookup needs three things together: the combo box flag, a column listed in LookupColumns
    // and a handler that names a table.
    items.HasLookupCombo = true;
    items.OnLookUpColumnChange = [&](const std::string& column, int, int, TDatabaseTable*& grid,
                                     std::string& result) {
        if (column == "Paint") {
            grid = &colours;
            result = "Colour";
        }
    };
    EXPECT_TRUE(items.LookupAllowed(1, 1));
    EXPECT_FALSE(items.LookupAllowed(0, 1));
    EXPECT_EQ(items.DisplayText(1, 1), "Green") << "keys compare without regard to case";
    // The starting text "x" shows that the result is overwritten: a missing key and an unknown
    // column both give an empty value instead of leaving the old one.
    std::string value = "x";
    colours.LookUpValue("none", "Colour", value, false);
    EXPECT_EQ(value, "");
    colours.LookUpValue("r", "Nope", value, false);
    EXPECT_EQ(value, "");

    EXPECT_EQ(items.LookupKeys(1, 1), (std::vector<std::string>{"r", "G", "gr"}));
    EXPECT_EQ(items.LookupItemText(1, 1, "gr"), "Grey");
    // The search compares the start of the displayed text, not the key. "gr" is the key of Grey at
    // index 2, yet the first text beginning that way is Green at index 1.
    EXPECT_EQ(items.FindLookupItem(1, 1, "gr"), 1);
    EXPECT_EQ(items.FindLookupItem(1, 1, "GRE"), 1);
    EXPECT_EQ(items.FindLookupItem(1, 1, "grey"), 2);
    EXPECT_EQ(items.FindLookupItem(1, 1, "b"), -1);
    // The search stops at the first item that does not resolve.
    colours.InsertRecord("x|", 2);
    EXPECT_EQ(items.FindLookupItem(1, 1, "red"), 0);
    EXPECT_EQ(items.FindLookupItem(1, 1, "gr"), -1) << "Green and Grey come after the empty one";
    colours.DeleteRecord(2);

    // The owner is asked with the cell's own value. This cell holds "g", so the lookup is refused
    // and the raw key is shown.
    items.OnOwnerLookUpPossible = [](int, int, const std::string&, const std::string& v, bool& possible) {
        possible = v != "g";
    };
    EXPECT_EQ(items.DisplayText(1, 1), "g") << "the owner refused this cell";
    // The refusal is taken away again, so that the next check can fail to resolve only because of
    // the lookup table itself.
    items.OnOwnerLookUpPossible = nullptr;

    // A lookup table of one record that is empty apart from its key resolves nothing.
    TDatabaseTable empty;
    Keyed(empty, "Code|Colour", {});
    // The key matches the cell's "g", so the raw value shown below comes from the rule on blank
    // records and not from a missing key.
    empty.SetCell(0, 1, "g");
    LookInto(items, empty, "Colour");
    EXPECT_EQ(items.DisplayText(1, 1), "g");
}

// Many keys looked up at once give what each gives alone: the first record of a key that is there
// twice, keys without regard to case, nothing for a missing key, and the text of a further table
// where the result column is itself a lookup.
TEST(DatabaseTable, ManyKeysLookedUpAtOnceGiveWhatEachGives) {
    TDatabaseTable names;
    Keyed(names, "Code|Name", {"a|Alpha", "b|Beta"});
    TDatabaseTable codes;
    Keyed(codes, "Id|Code", {"1|a", "2|b", "1|b", "3|"});  // key 1 twice
    codes.SetLookupColumns("Code");
    const std::vector<std::string> keys = {"2", "1", "x", "3", "1"};
    // Looks the keys up one by one, as the yardstick for the call that takes them all together.
    auto each = [&](bool follow) {
        std::vector<std::string> values;
        for (const std::string& key : keys) {
            std::string value;
            codes.LookUpValue(key, "Code", value, follow);
            values.push_back(value);
        }
        return values;
    };
    // Results come in the order of the keys asked for, repeats included: 2 gives b, 1 gives a from
    // its first record, x is missing, 3 holds an empty code, and 1 gives a again.
    EXPECT_EQ(codes.LookUpValues(keys, "Code", false), (std::vector<std::string>{"b", "a", "", "", "a"}));
    codes.HasLookupCombo = true;
    LookInto(codes, names, "Name");
    // Following goes one table further: key 2 gives code b, and b gives Beta. Keys without a code
    // stay empty.
    EXPECT_EQ(codes.LookUpValues(keys, "Code", true), (std::vector<std::string>{"Beta", "Alpha", "", "", "Alpha"}));
    for (bool follow : {false, true}) EXPECT_EQ(codes.LookUpValues(keys, "Code", follow), each(follow)) << follow;
    // The key in the second table is now "A" while the code is still "a", so the further step too
    // has to ignore case.
    names.SetCell(0, 1, "A");
    EXPECT_EQ(codes.LookUpValues({"1"}, "Code", true), (std::vector<std::string>{"Alpha"}));
}

TEST(DatabaseTable, ColumnWidthsAsText) {
    std::vector<int> widths = {10, 20, 30};
    EXPECT_EQ(ColumnWidthsToText(widths), "10|20|30");
    // Fields go to columns by position. 50 is taken, "x" is no number and -3 is negative, so 20
    // and 30 stay, and 70 has no column to go to.
    ApplyColumnWidthsText("50|x|-3|70", widths);
    EXPECT_EQ(widths, (std::vector<int>{50, 20, 30}));
}

TEST(DatabaseGridWidget, FloatingEditorsAndIncrementalSearch) {
    QWidget form;
    form.resize(500, 300);
    TDatabaseTable colours;
    Keyed(colours, "Code|Colour", {"1|Red", "2|Green", "3|Grey"});

    TDatabaseGrid grid(&form);
    grid.setGeometry(0, 0, 500, 300);
    TDatabaseTable& t = grid.Table();
    t.SetDatabaseColumns("Id|Paint|File");
    t.SetPrimaryKeyColumn("Id");
    t.SetLookupColumns("Paint");
    t.SetButtonColumns("File");
    t.AddRecord("1|2|/a/b");
    t.AddRecord("2|3|");
    LookInto(t, colours, "Colour");
    // The editors are children of the form and not of the grid, so the grid has to place them in
    // the form's coordinates.
    auto* combo = new QComboBox(&form);
    auto* button = new QToolButton(&form);
    grid.SetLookUpCombobox(combo);
    grid.SetButton(button);
    form.show();
    QApplication::processEvents();

    EXPECT_EQ(grid.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Paint"));
    EXPECT_EQ(grid.model()->index(0, 1).data().toString(), QStringLiteral("Green"));
    // A lookup cell is changed through the combo box and offers no text editing of its own; the
    // button column remains editable.
    EXPECT_FALSE(grid.model()->flags(grid.model()->index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_TRUE(grid.model()->flags(grid.model()->index(0, 2)) & Qt::ItemIsEditable);

    grid.setCurrentIndex(grid.model()->index(0, 1));
    // isVisibleTo asks whether the combo would show if the form does, so the check does not depend
    // on a real screen.
    EXPECT_TRUE(combo->isVisibleTo(&form));
    EXPECT_FALSE(button->isVisibleTo(&form));
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->currentText(), QStringLiteral("Green"));
    EXPECT_EQ(combo->itemText(2), QStringLiteral("Grey"));
    const QRect cell = grid.visualRect(grid.currentIndex());
    // The cell's rectangle is in viewport coordinates and the combo's in the form's, hence the
    // mapping before they are compared.
    EXPECT_EQ(combo->x(), grid.viewport()->mapTo(&form, cell.topLeft()).x());
    EXPECT_EQ(combo->width(), cell.width());

    // Typing "GRE" then "Y" finds Green, then Grey; backspace goes back.
    for (char c : std::string("gre")) {
        // The key code is unknown on purpose: the search works from the event's text. Lower case
        // letters are sent and the search text holds them in upper case.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(QChar(c)));
        QApplication::sendEvent(combo, &key);
    }
    EXPECT_EQ(grid.LookupSearchText(), "GRE");
    EXPECT_EQ(combo->currentIndex(), 1);
    grid.LookupSearchKey('y');
    EXPECT_EQ(combo->currentIndex(), 2);
    grid.LookupSearchKey(8);
    EXPECT_EQ(grid.LookupSearchText(), "GRE");

    std::string changed;
    t.OnCellValueChanged = [&](int, int, const std::string&, const std::string& v) { changed = v; };
    // Changing the index from code does not emit activated, so the user's choice is imitated by
    // hand. Item 2 is Grey, and what goes into the cell is its key "3", not the text.
    emit combo->activated(2);
    EXPECT_EQ(t.Cell(1, 1), "3");
    EXPECT_EQ(changed, "3");
    EXPECT_TRUE(t.HasChanged());

    grid.setCurrentIndex(grid.model()->index(1, 2));
    EXPECT_FALSE(combo->isVisibleTo(&form));
    EXPECT_TRUE(button->isVisibleTo(&form));
    const QRect fileCell = grid.visualRect(grid.currentIndex());
    // The button sits at the right edge of its cell, leaving the text before it in view.
    EXPECT_EQ(button->geometry().right(), grid.viewport()->mapTo(&form, fileCell.topRight()).x());
    t.SetReadOnlyDatabase(true);
    // The button goes as soon as the table becomes read-only, without the current cell having to
    // move.
    EXPECT_FALSE(button->isVisibleTo(&form));

    // Marked records take the marked colour.
    grid.SetMarkedColor(QColor(255, 255, 0));
    // Marks go by key: key 2 belongs to the second record, which is row 1 of the model.
    t.SetMarkedIds("2");
    EXPECT_EQ(grid.model()->index(1, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 255, 0));
    EXPECT_NE(grid.model()->index(0, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 255, 0));

    grid.setcolumnwidths("50|x|-3|70");
    EXPECT_EQ(grid.columnWidth(0), 50);
    EXPECT_EQ(grid.getcolumnwidths().substr(0, 3), "50|");
}

// A value of several lines shows each line under the one before, cut at the cell's end: a long
// first line is not wrapped into the place of the next.
TEST(DatabaseGridWidget, LinesOfAValueAreNotWrappedAtTheCellsWidth) {
    TDatabaseGrid grid;
    grid.resize(300, 200);
    TDatabaseTable& t = grid.Table();
    t.SetDatabaseColumns("Name|Value");
    t.WrapText = true;
    // The value ends in a line break, so its second line is empty. Ink found there could only come
    // from the first line being wrapped.
    t.AddRecord(std::string("x|") + "a first line far too long for its cell, word after word after word\r");
    grid.setColumnWidth(1, 120);
    const int line = grid.fontMetrics().height();
    // The row has room for two lines, so wrapped text would be drawn and not simply cut off.
    grid.setRowHeight(0, 2 * line + 8);
    grid.show();
    QApplication::processEvents();
    const QRect cell = grid.visualRect(grid.model()->index(0, 1));
    // Cell coordinates are used below as pixel positions in this image, which holds at a device
    // pixel ratio of 1.
    const QImage image = grid.viewport()->grab().toImage();
    const QRgb background = grid.model()->index(0, 1).data(Qt::BackgroundRole).value<QColor>().rgb();
    int ink = 0;
    // The scan starts 4 pixels below the first line, to miss the tails of its letters, and keeps
    // off the edges, where grid lines would count as ink.
    for (int y = cell.top() + line + 4; y < cell.bottom() - 1; ++y)
        for (int x = cell.left() + 2; x < cell.right() - 2; ++x)
            if (image.pixel(x, y) != background) ++ink;
    EXPECT_EQ(ink, 0) << "the second line of the cell stays empty";
}

TEST(DatabaseGridWidget, AMovedColumnMovesInTheTable) {
    TDatabaseGrid grid;
    grid.resize(300, 200);
    grid.Table().SetDatabaseColumns("A|B|C");
    grid.Table().AddRecord("1|2|3");
    grid.horizontalHeader()->setSectionsMovable(true);
    grid.show();
    QApplication::processEvents();
    EXPECT_TRUE(grid.currentIndex().isValid()) << "a current cell from the start";
    // Stands in for the user dragging a heading. The grid passes the move on to the table and then
    // puts the header back in order; with both in effect, the move would show twice.
    grid.horizontalHeader()->moveSection(0, 2);
    EXPECT_EQ(grid.Table().DatabaseColumns(), "B|C|A");
    EXPECT_EQ(grid.horizontalHeader()->logicalIndex(0), 0) << "the header shows model order again";
    EXPECT_EQ(grid.model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("A"));
    EXPECT_EQ(grid.model()->index(0, 2).data().toString(), QStringLiteral("1"));
}

TEST(DatabaseGridWidget, DeleteKeyEmptiesTheCurrentCell) {
    TDatabaseGrid grid;
    grid.resize(300, 200);
    grid.Table().SetDatabaseColumns("A|B");
    grid.Table().AddRecord("x|y");
    // Without this the Delete key would leave the cell as it is, since DeleteCurrentCell refuses
    // by default.
    grid.Table().AllowCellDeletion = true;
    grid.show();
    QApplication::processEvents();
    grid.setCurrentIndex(grid.model()->index(0, 1));
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(&grid, &del);
    EXPECT_EQ(grid.Table().Cell(1, 1), "");
    EXPECT_EQ(grid.Table().Cell(0, 1), "x");
    EXPECT_TRUE(grid.Table().HasChanged());
}

// The lookup combo box is filled again when it drops down, shows a "File" column's paths shortened,
// and takes the keys of a lookup cell: a character searches, Enter chooses, F4 opens it.
TEST(DatabaseGridWidget, LookupComboRefillsShortensAndTakesKeys) {
    QWidget form;
    form.resize(500, 300);
    TDatabaseTable paths;
    Keyed(paths, "Id|Path", {"1|/home/user/games/tapes/first.tap", "2|/home/user/games/tapes/second.tap"});
    TDatabaseGrid grid(&form);
    grid.setGeometry(0, 0, 500, 300);
    TDatabaseTable& t = grid.Table();
    t.SetDatabaseColumns("Name|Tape");
    t.SetColumnTypes("Text|File");
    t.SetLookupColumns("Tape");
    // Shortening applies to columns of type File, hence the column types set above.
    t.ShortenFileNames = true;
    t.AddRecord("a|1");
    LookInto(t, paths, "Path");
    auto* combo = new TDatabaseLookupCombo(&form);
    grid.SetLookUpCombobox(combo);
    form.show();
    QApplication::processEvents();
    grid.setCurrentIndex(grid.model()->index(0, 1));
    ASSERT_EQ(combo->count(), 2);
    // The combo was filled when the cell became current. This record comes later and has to appear
    // when the list opens, without the cell changing.
    paths.AddRecord("3|/home/user/games/tapes/third.tap");
    combo->showPopup();
    EXPECT_EQ(combo->count(), 3) << "filled again as it drops down";
    combo->hidePopup();
    // If the window never became active there is no focus widget at all, and that is accepted too.
    EXPECT_TRUE(grid.hasFocus() || QApplication::focusWidget() == nullptr) << "closing gives the grid the focus";

    const QFontMetrics metrics(combo->font());
    const QString path = QStringLiteral("/home/user/games/tapes/second.tap");
    const QString shown = grid.LookupItemText(path, metrics, 80);
    // Folders are dropped until the path fits in 80 pixels, but the file name survives. With
    // shortening off, the next lines get the full path however long it is.
    EXPECT_LT(metrics.horizontalAdvance(shown), 80);
    EXPECT_TRUE(shown.endsWith(QStringLiteral("second.tap"))) << shown.toStdString();
    t.ShortenFileNames = false;
    EXPECT_EQ(grid.LookupItemText(path, metrics, 80), path);
    t.ShortenFileNames = true;

    // Keys on the lookup cell: a character goes to the combo's search, Enter takes the item.
    grid.setFocus();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("/"));
    // The event goes to the grid, not the combo, as when the user types with a lookup cell
    // current.
    QApplication::sendEvent(&grid, &key);
    EXPECT_EQ(grid.LookupSearchText(), "/");
    // Choosing an index from code stores nothing. The Enter key below commits it, and the cell
    // receives key 3 of the record added above.
    combo->setCurrentIndex(2);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(combo, &enter);
    EXPECT_EQ(t.Cell(1, 1), "3");
}

// Rows the user moves move in the table; with SortingModifies that counts as a change.
TEST(DatabaseGridWidget, MovedRowsMoveTheirRecords) {
    TDatabaseGrid grid;
    grid.resize(300, 200);
    TDatabaseTable& t = grid.Table();
    t.SetDatabaseColumns("A|B");
    t.AddRecord("1|x");
    t.AddRecord("2|y");
    t.AddRecord("3|z");
    grid.SetRowMoving(true);
    grid.show();
    QApplication::processEvents();
    // Adding the records has set the flag, so it is cleared to let the checks below see only the
    // effect of moving.
    t.SetHasChanged(false);
    // The first row goes to the end, so the records 1, 2, 3 become 2, 3, 1.
    grid.verticalHeader()->moveSection(0, 2);
    EXPECT_EQ(t.Cell(0, 3), "1");
    EXPECT_EQ(t.Cell(0, 1), "2");
    EXPECT_EQ(grid.verticalHeader()->logicalIndex(0), 0) << "the header shows model order again";
    EXPECT_FALSE(t.HasChanged()) << "moving is no change without SortingModifies";
    t.SortingModifies = true;
    // The last row goes back to the top, which restores 1, 2, 3, and this time the flag is set.
    grid.verticalHeader()->moveSection(2, 0);
    EXPECT_EQ(t.Cell(0, 1), "1");
    EXPECT_TRUE(t.HasChanged());
}

// A value whose change adds records (a count that makes rows) is committed from its editor: the
// view keeps its current cell and the focus, and the editor closes as its own.
TEST(DatabaseGridWidget, RecordsAddedAsAValueIsCommittedKeepTheCellAndTheFocus) {
    QWidget form;
    form.resize(400, 300);
    TDatabaseGrid grid(&form);
    grid.setGeometry(0, 0, 400, 250);
    // Gives the focus somewhere else to go; with the grid as the only candidate, the focus check
    // at the end would prove little.
    auto* after = new QLineEdit(&form);  // where the focus would go next
    after->setGeometry(0, 260, 100, 20);
    TDatabaseTable& t = grid.Table();
    t.SetDatabaseColumns("Name|Count");
    t.AddRecord("rows|1");
    t.OnCellValueChanged = [&](int col, int, const std::string&, const std::string& value) {
        // Runs while the editor is still committing. A value of 3 makes 1 + 3 = 4 records, so the
        // model grows under the open editor. The value has to be a number, as std::stoi throws
        // otherwise.
        if (col == 1) t.SetRecordCount(1 + std::stoi(value));
    };
    form.show();
    form.activateWindow();
    QApplication::processEvents();
    grid.setFocus();
    grid.setCurrentIndex(grid.model()->index(0, 1));
    grid.edit(grid.currentIndex());
    // The open editor is fetched through indexWidget, and the cast confirms that it is a line
    // edit.
    auto* edit = qobject_cast<QLineEdit*>(grid.indexWidget(grid.currentIndex()));
    ASSERT_NE(edit, nullptr);
    edit->setText(QStringLiteral("3"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(edit, &enter);
    // Qt's stock item delegates commit on Return through a queued call, so events have to run
    // before the result is checked.
    QApplication::processEvents();
    EXPECT_EQ(grid.model()->rowCount(), 4);
    EXPECT_EQ(grid.currentIndex(), grid.model()->index(0, 1));
    EXPECT_FALSE(grid.Editing());
    EXPECT_EQ(QApplication::focusWidget(), &grid);
    // Shrinking must also leave the current cell alone as long as its row remains; row 0 does when
    // 4 rows become 2.
    t.SetRecordCount(2);
    EXPECT_EQ(grid.model()->rowCount(), 2);
    EXPECT_EQ(grid.currentIndex(), grid.model()->index(0, 1));
}

}  // namespace
}  // namespace vc
