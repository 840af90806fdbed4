// The baseline of the whole-process figures: a plain Qt Widgets main window with a menu, a
// toolbar and a status bar, whose central widget clears itself on every paint and asks for a
// repaint on every key. It shows what starting, painting and taking keys cost in Qt itself.
//
// baseline [FILE]: FILE only titles the window. With TOLVANE_REPORT_FIRST_PAINT set, the first
// paint is reported on stderr; on exit the number of keys received is reported.

#include <QActionGroup>
#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace {

class Page : public QWidget
{
public:
    Page()
    {
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    int keys = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Base));
        if (m_firstPaintPending) {
            m_firstPaintPending = false;
            std::fprintf(stderr, "baseline: first paint\n");
            std::fflush(stderr);
        }
    }

    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->key() == Qt::Key_Escape) {
            window()->close();
            return;
        }
        ++keys;
        update();
    }

private:
    bool m_firstPaintPending = std::getenv("TOLVANE_REPORT_FIRST_PAINT") != nullptr;
};

}  // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    const QStringList args = QApplication::arguments();
    window.setWindowTitle(args.size() > 1 ? QFileInfo(args.at(1)).fileName() + QStringLiteral(" - Baseline")
                                          : QStringLiteral("Baseline"));

    QStyle* style = window.style();
    QMenu* file = window.menuBar()->addMenu(QStringLiteral("&Файл"));
    QAction* open = file->addAction(style->standardIcon(QStyle::SP_DialogOpenButton), QStringLiteral("&Открыть..."));
    open->setShortcut(QKeySequence::Open);
    file->addSeparator();
    QAction* quit = file->addAction(QStringLiteral("В&ыход"), &window, &QWidget::close);
    QMenu* view = window.menuBar()->addMenu(QStringLiteral("&Вид"));
    QActionGroup radix(&window);
    for (const char* name : {"BIN", "OCT", "DEC", "HEX"}) {
        QAction* a = view->addAction(QLatin1String(name));
        a->setCheckable(true);
        radix.addAction(a);
    }
    radix.actions().constLast()->setChecked(true);
    QMenu* help = window.menuBar()->addMenu(QStringLiteral("&Помощь"));
    QAction* about = help->addAction(style->standardIcon(QStyle::SP_MessageBoxInformation),
                                     QStringLiteral("&О программе..."));
    Q_UNUSED(quit);

    QToolBar* tools = window.addToolBar(QStringLiteral("Toolbar"));
    tools->addAction(open);
    tools->addAction(about);
    tools->addSeparator();
    for (QAction* a : radix.actions())
        tools->addAction(a);

    window.statusBar()->showMessage(QStringLiteral("Готово"));
    for (int i = 0; i < 7; ++i) {
        auto* pane = new QLabel(QStringLiteral("00000000"));
        pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        window.statusBar()->addPermanentWidget(pane);
    }

    auto* page = new Page;
    window.setCentralWidget(page);
    window.resize(640, 480);
    window.show();
    page->setFocus();
    const int status = QApplication::exec();
    std::fprintf(stderr, "baseline: %d keys\n", page->keys);
    return status;
}
