/*
 * Builds a tool window with three tabbed pages for searching, replacing and going to an item,
 * beside an options panel that the pages share. The constructor creates the controls and connects
 * them; a click on an action button then calls an event without arguments, so the receiver reads
 * the settings back through the getters. Those getters read the controls at the moment of the
 * call, so no second copy of the settings has to be kept in step. Changing page only enables or
 * disables options and leaves their values alone.
 */
#include "quillmere/window/searchform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "controls/formresizing.h"

namespace vc::quill {

namespace {

constexpr int kOptionsWidth = 185;

// The order matters: GotoItem returns the index into this list, so inserting or moving an entry
// changes the number that callers receive.
const char* const kGotoItems[] = {"any colour attribute", "ink attribute",     "paper attribute",
                                  "bright attribute",     "flash attribute",   "inverse attribute",
                                  "over attribute",       "text style",        "font style",
                                  "transparent block",    "coloured block"};

// The parent widget owns the button and the row only places it, so the returned pointer must not
// be deleted by the caller.
QPushButton* Button(QWidget* parent, const char* caption, QHBoxLayout* row) {
    auto* b = new QPushButton(QString::fromLatin1(caption), parent);
    row->addWidget(b);
    return b;
}

}  // namespace

// Controls are created with a parent, so Qt deletes them with the form and the stored pointers
// need no cleanup.
Tsearchtextform::Tsearchtextform(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("searchtextform"));
    setWindowTitle(QStringLiteral("Search/replace text..."));
    setModal(false);
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("PageControl1"));

    // Search.
    auto* searchPage = new QWidget(pages_);
    auto* sl = new QVBoxLayout(searchPage);
    sl->addWidget(new QLabel(QStringLiteral("Search for:"), searchPage));
    searchEdit_ = new QLineEdit(searchPage);
    searchEdit_->setObjectName(QStringLiteral("SearchEdit"));
    sl->addWidget(searchEdit_);
    sl->addStretch();
    // This row is created without a parent and belongs to the page's layout once addLayout takes
    // it.
    auto* sb = new QHBoxLayout;
    searchButton_ = Button(searchPage, "&Search", sb);
    QPushButton* searchCancel = Button(searchPage, "Cancel", sb);
    // The index in optionsButtons_ equals the tab index of the page that holds the button.
    optionsButtons_[0] = Button(searchPage, "Options", sb);
    sl->addLayout(sb);
    pages_->addTab(searchPage, QStringLiteral("Search"));

    // Replace.
    auto* replacePage = new QWidget(pages_);
    auto* rl = new QVBoxLayout(replacePage);
    rl->addWidget(new QLabel(QStringLiteral("Search for:"), replacePage));
    replaceSearchEdit_ = new QLineEdit(replacePage);
    replaceSearchEdit_->setObjectName(QStringLiteral("ReplaceSearchEdit"));
    rl->addWidget(replaceSearchEdit_);
    rl->addWidget(new QLabel(QStringLiteral("Replace by:"), replacePage));
    replaceEdit_ = new QLineEdit(replacePage);
    replaceEdit_->setObjectName(QStringLiteral("ReplaceEdit"));
    rl->addWidget(replaceEdit_);
    rl->addStretch();
    auto* rb = new QHBoxLayout;
    replaceButton_ = Button(replacePage, "&Replace", rb);
    replaceAllButton_ = Button(replacePage, "Replace &all", rb);
    QPushButton* replaceCancel = Button(replacePage, "Cancel", rb);
    optionsButtons_[1] = Button(replacePage, "Options", rb);
    rl->addLayout(rb);
    pages_->addTab(replacePage, QStringLiteral("Replace"));

    // Go to.
    auto* gotoPage = new QWidget(pages_);
    auto* gl = new QVBoxLayout(gotoPage);
    gl->addWidget(new QLabel(QStringLiteral("Go to item:"), gotoPage));
    gotoCombo_ = new QComboBox(gotoPage);
    gotoCombo_->setObjectName(QStringLiteral("GotoItemComboBox"));
    for (const char* i : kGotoItems) gotoCombo_->addItem(QString::fromLatin1(i));
    gotoCombo_->setCurrentIndex(0);
    gl->addWidget(gotoCombo_);
    gl->addStretch();
    auto* gb = new QHBoxLayout;
    gotoButton_ = Button(gotoPage, "&Go to", gb);
    QPushButton* gotoCancel = Button(gotoPage, "Cancel", gb);
    optionsButtons_[2] = Button(gotoPage, "Options", gb);
    gl->addLayout(gb);
    pages_->addTab(gotoPage, QStringLiteral("Go to"));

    // Options.
    optionsPanel_ = new QWidget(this);
    optionsPanel_->setObjectName(QStringLiteral("OptionsPanel"));
    optionsPanel_->setFixedWidth(kOptionsWidth);
    auto* ol = new QVBoxLayout(optionsPanel_);
    ol->addWidget(new QLabel(QStringLiteral("Options:"), optionsPanel_));
    caseBox_ = new QCheckBox(QStringLiteral("Case-sensitive"), optionsPanel_);
    tokenBox_ = new QCheckBox(QStringLiteral("Use BASIC token search:"), optionsPanel_);
    dialectCombo_ = new QComboBox(optionsPanel_);
    for (const char* d : {"Spectrum 48k", "Spectrum 128k", "Beta Basic 3", "Beta Basic 4"})
        dialectCombo_->addItem(QString::fromLatin1(d));
    dialectCombo_->setCurrentIndex(0);
    // The disabled states set here and for the prompt box match the Search page, which is current
    // at the start; PageChanged is connected later and does not run for it.
    dialectCombo_->setEnabled(false);
    promptBox_ = new QCheckBox(QStringLiteral("Prompt on each item"), optionsPanel_);
    // The box is ticked although it is disabled, so PromptOnEachItem gives true until the user
    // clears it on the Replace page.
    promptBox_->setChecked(true);
    promptBox_->setEnabled(false);
    ol->addWidget(caseBox_);
    ol->addWidget(tokenBox_);
    ol->addWidget(dialectCombo_);
    ol->addStretch();
    ol->addWidget(promptBox_);

    for (QPushButton* b : optionsButtons_) {
        b->setCheckable(true);
        b->setChecked(true);
        // It listens to clicked, not toggled: SetOptionsShown calls setChecked on all three
        // buttons, which emits toggled but not clicked, so the handler does not call itself again.
        connect(b, &QPushButton::clicked, this, [this](bool on) { SetOptionsShown(on); });
    }

    auto* layout = new QHBoxLayout(this);
    // Only the pages stretch. The panel keeps its fixed width, so the space gained or lost when it
    // is shown or hidden matches the change in window width.
    layout->addWidget(pages_, 1);
    layout->addWidget(optionsPanel_);

    connect(searchButton_, &QPushButton::clicked, this, [this] {
        // The event is tested at each click, so it may be assigned after the form is constructed.
        if (OnSearch) OnSearch();
    });
    connect(gotoButton_, &QPushButton::clicked, this, [this] {
        if (OnGoto) OnGoto();
    });
    // Replacing by nothing is not offered.
    connect(replaceButton_, &QPushButton::clicked, this, [this] {
        if (!replaceEdit_->text().isEmpty() && OnReplace) OnReplace();
    });
    connect(replaceAllButton_, &QPushButton::clicked, this, [this] {
        if (!replaceEdit_->text().isEmpty() && OnReplaceAll) OnReplaceAll();
    });
    // Cancel only hides the form, so its texts, page and options are still there at the next show.
    for (QPushButton* c : {searchCancel, replaceCancel, gotoCancel}) connect(c, &QPushButton::clicked, this, &QWidget::hide);
    connect(tokenBox_, &QCheckBox::toggled, dialectCombo_, &QWidget::setEnabled);
    connect(pages_, &QTabWidget::currentChanged, this, &Tsearchtextform::PageChanged);

    resizer_ = new TDialogResizing(this);
    // The designed size, but never below what the controls need (the window widens to that when shown).
    layout->activate();
    resize(509, 183);
}

// Page numbers follow the order of the addTab calls: 0 Search, 1 Replace, 2 Go to. The dialect
// list needs both a text page and a ticked token box, so returning from Go to does not enable it
// by mistake.
void Tsearchtextform::PageChanged(int page) {
    const bool gotoPage = page == 2;
    caseBox_->setEnabled(!gotoPage);
    tokenBox_->setEnabled(!gotoPage);
    dialectCombo_->setEnabled(!gotoPage && tokenBox_->isChecked());
    promptBox_->setEnabled(page == 1);
}

void Tsearchtextform::SetOptionsShown(bool shown) {
    // The buttons are set before the early return, so all three agree even when the panel already
    // has the requested state.
    for (QPushButton* b : optionsButtons_) b->setChecked(shown);
    if (shown == optionsShown_) return;
    optionsShown_ = shown;
    const int width = optionsPanel_->width();
    // The target is computed before the visibility changes, because the layout may alter the size
    // afterwards. From 509 pixels, hiding the 185-pixel panel asks for 324, and showing it again
    // asks for 509.
    const int target = this->width() + (shown ? width : -width);
    optionsPanel_->setVisible(shown);
    // The layout's minimum width must follow the panel at once, or a shown window could not narrow.
    layout()->activate();
    resize(target, height());
}

bool Tsearchtextform::CaseSensitive() const { return caseBox_->isChecked(); }
bool Tsearchtextform::TokenSearch() const { return tokenBox_->isChecked(); }
bool Tsearchtextform::PromptOnEachItem() const { return promptBox_->isChecked(); }

// Gives the list index plus one, so the first entry is 1 and the fourth is 4; an index of -1, when
// nothing is selected, gives 0. The token box is not consulted, so callers check TokenSearch
// separately.
int Tsearchtextform::TokenDialect() const {
    const int i = dialectCombo_->currentIndex();
    return i >= 0 && i < 4 ? i + 1 : 0;
}

int Tsearchtextform::GotoItem() const {
    const int i = gotoCombo_->currentIndex();
    // The fallback 0 is also the index of the first entry, so a caller cannot tell the two apart.
    return i >= 0 && i < gotoCombo_->count() ? i : 0;
}

std::string Tsearchtextform::SearchText() const {
    const QLineEdit* edit = pages_->currentIndex() == 0 ? searchEdit_ : replaceSearchEdit_;
    // Latin-1 gives one byte per character, for example 0xA3 for the pound sign; characters
    // outside that set are not preserved.
    return edit->text().toLatin1().toStdString();
}

std::string Tsearchtextform::ReplaceText() const { return replaceEdit_->text().toLatin1().toStdString(); }

}  // namespace vc::quill
