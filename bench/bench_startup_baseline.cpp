// The baseline of bench_startup: the same Qt and QtWebKit libraries as the client, and the
// theme's main window form (the path given) built through a plain QUiLoader, with a
// 5,000-row model in a tree view, shown.
#include <QApplication>
#include <QFile>
#include <QStandardItemModel>
#include <QTreeView>
#include <QUiLoader>
#include <QVBoxLayout>
#include <QWebSettings>
#include <QWebView>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 2) {
        fputs("usage: bench_startup_baseline <form.ui>\n", stderr);
        return 1;
    }
    // WebKit loaded and set up, as the client's first step does.
    QWebSettings::globalSettings()->setAttribute(QWebSettings::PluginsEnabled, false);
    QFile file(QString::fromLocal8Bit(argv[1]));
    QUiLoader loader;
    QWidget *form = file.open(QIODevice::ReadOnly) ? loader.load(&file) : nullptr;
    if (!form) {
        fprintf(stderr, "bench_startup_baseline: cannot build %s\n", argv[1]);
        return 1;
    }
    QStandardItemModel model;
    for (int i = 0; i < 5000; ++i)
        model.appendRow(new QStandardItem(QStringLiteral("Contact %1").arg(i)));
    QWidget window;
    window.setWindowTitle(QStringLiteral("Baseline"));
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(form);
    auto *view = new QTreeView;
    view->setModel(&model);
    layout->addWidget(view);
    QWebView web;
    Q_UNUSED(web)
    window.show();
    return app.exec();
}
