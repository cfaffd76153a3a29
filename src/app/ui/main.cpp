// varkona: the terminal window.
#include <QApplication>
#include <QIcon>
#include <QTimer>

#include <atomic>
#include <csignal>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/MainFrameLogic.h"
#include "app/ui/CMainFrame.h"
#include "audio/devices/FileSoundDevice.h"
#include "varkona/Version.h"

namespace {

// The caller chooses the stream: stdout when help was asked for, stderr after a wrong option.
void Usage(std::FILE* out) {
    std::fputs(
        "usage: varkona [--input FILE.wav [--output FILE.wav]] [--settings FILE.ini]\n"
        "  --input FILE     decode a recording instead of the sound card (played in real time)\n"
        "  --output FILE    with --input: write what is transmitted into a WAV file\n"
        "  --settings FILE  use this settings file instead of ~/.config/varkona/Varkona.ini\n"
        "  --version        print the version and exit\n",
        out);
}

// One variable with a value is enough; an empty one counts as unset. QT_QPA_PLATFORM is included
// because a platform such as offscreen needs no display server.
bool HaveDisplay() {
    for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* v = std::getenv(var);
        if (v != nullptr && *v != '\0') {
            return true;
        }
    }
    return false;
}

// Set by the signal handler and polled by a timer in main. A handler may interrupt any code, so it
// must not call Qt; it only stores this flag.
std::atomic<bool> quitRequested{false};

extern "C" void OnQuitSignal(int) {
    quitRequested.store(true);
}

}  // namespace

// Resources of a static library are registered by hand, outside any namespace.
static void InitResources() {
    Q_INIT_RESOURCE(app_ui);
}

int main(int argc, char** argv) {
    std::string input;
    std::string output;
    std::string settings;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument as the file name and moves i past it, so the loop does not read
        // the name as an option. If nothing follows, the program ends with code 2.
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "varkona: %s needs a file name\n", arg.c_str());
                std::exit(2);
            }
            into = argv[++i];
        };
        if (arg == "--input") {
            value(input);
        } else if (arg == "--output") {
            value(output);
        } else if (arg == "--settings") {
            value(settings);
        } else if (arg == "--help" || arg == "-h") {
            Usage(stdout);
            return 0;
        } else if (arg == "--version") {
            std::printf("varkona %s\n", VARKONA_VERSION);
            return 0;
        } else if (arg.rfind("-", 0) == 0 && arg != "-platform") {
            // Only words that start with a dash end up here. -platform is let through for
            // QApplication to read, and its value, like other plain words, is passed over.
            std::fprintf(stderr, "varkona: unknown option %s\n", arg.c_str());
            Usage(stderr);
            return 2;
        }
    }
    if (!output.empty() && input.empty()) {
        std::fputs("varkona: --output needs --input\n", stderr);
        return 2;
    }
    // Checked before QApplication is created, because Qt ends the process when it cannot open a
    // platform. --help and --version have returned by now, so they work without a display.
    if (!HaveDisplay()) {
        std::fputs(
            "varkona: no display found; run it in a desktop session, or headless with "
            "xvfb-run -a varkona (varkona-cli decodes recordings without a window)\n",
            stderr);
        return 1;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Varkona"));
    QApplication::setApplicationVersion(QString::fromLatin1(varkona::kProgramVersion));
    // The installed desktop entry (share/applications/org.varkona.Varkona.desktop):
    // Wayland compositors and the task bars match the window to its name and icon by it.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.varkona.Varkona"));
    // Has to come before the icon is loaded, since the ":/app" path exists only once the resources
    // are registered.
    InitResources();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/app/icons/varkona.svg")));

    varkona::MainWindowOptions options;
    // Without --settings the option keeps its default, as does the device below without --input.
    if (!settings.empty()) {
        options.frame.settingsFile = settings;
    }
    if (!input.empty()) {
        options.device = std::make_unique<varkona::FileSoundDevice>(
            varkona::FileSoundDevice::Options{input, output, true});
    }
    // Declared after app, so the window is destroyed first, while QApplication still exists.
    varkona::CMainFrame window(std::move(options));
    window.show();
    window.Start();

    // Ctrl+C or a polite kill closes the window the normal way, so the settings
    // and the receive log are written as on "Exit".
    std::signal(SIGINT, OnQuitSignal);
    std::signal(SIGTERM, OnQuitSignal);
    QTimer quitWatch;
    QObject::connect(&quitWatch, &QTimer::timeout, &window, [&window] {
        // The flag stays set, so if a close is refused the next tick asks again.
        if (quitRequested.load()) {
            // Nobody is there to answer: an unsaved contact stays kept for the next start.
            window.setProperty("keepContact", true);
            window.close();
        }
    });
    // A signal is noticed within about 200 ms, and only while the event loop runs.
    quitWatch.start(200);
    return app.exec();
}
