// The yardstick for the programs' start: a bare Qt main window with the same kinds of widgets
// (a menu bar, two toolbars, a table view and a status bar) and nothing behind them.
#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTableView>
#include <QToolBar>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("bare"));
    for (const char* title : {"&File", "&Edit", "&View", "&Tools", "&Help"}) {
        QMenu* menu = window.menuBar()->addMenu(QString::fromLatin1(title));
        for (int i = 0; i < 8; ++i) menu->addAction(QStringLiteral("Entry %1").arg(i));
    }
    for (int t = 0; t < 2; ++t) {
        QToolBar* bar = window.addToolBar(QStringLiteral("Bar %1").arg(t));
        for (int i = 0; i < 8; ++i) bar->addAction(QStringLiteral("%1").arg(i));
    }
    QStandardItemModel model(0, 9);
    auto* table = new QTableView(&window);
    table->setModel(&model);
    window.setCentralWidget(table);
    window.statusBar()->showMessage(QStringLiteral("ready"));
    window.resize(738, 533);
    window.show();
    return app.exec();
}
