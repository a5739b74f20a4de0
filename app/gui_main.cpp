// The desktop program: `nes-orvane [GAME]`.
#include "app/GuiCommandLine.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char **argv) {
    using orvane::gui::CommandLine;
    // Help and version are answered before Qt starts: they need no window and no display.
    const CommandLine early = orvane::gui::readCommandLine({argv + 1, argv + argc});
    if (early.action == CommandLine::Action::Help || early.action == CommandLine::Action::Version) {
        std::fputs(early.text.c_str(), stdout);
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    }
    QApplication app(argc, argv);
    // Qt has taken its own options out of the arguments by now.
    std::vector<std::string> words;
    const QStringList args = QApplication::arguments();
    for (int i = 1; i < args.size(); ++i)
        words.push_back(args.at(i).toStdString());
    const CommandLine cl = orvane::gui::readCommandLine(words);
    if (cl.action == CommandLine::Action::Refuse) {
        std::fprintf(stderr, "Error: %s\n", cl.text.c_str());
        return 2;
    }
    orvane::ui::MainWindow w;
    w.show();
    // GAME goes into the input field as if chosen with the game dialog's "...".
    if (!cl.game.empty()) w.openGame(QFileInfo(QString::fromStdString(cl.game)).absoluteFilePath());
    return QApplication::exec();
}
