// Scrolls a list of many rows one row per frame, each frame repainted and
// flushed to the display, with or without the CRT overlay of the retro
// themes (scanlines, rim, haze and flicker all on) laid over it, and prints
// the nanoseconds the frames took. compare-crt.sh sets the two side by side
// under Xvfb.
//   quillmast-crt-scroll --overlay|--bare ROWS FRAMES
//   QM_BENCH_CRT_EFFECTS   the effects to keep on, comma-separated (all when unset)
#include "Quillmast/ui/retro/PhosphorGlowView.h"
#include "Quillmast/ui/retro/RetroEffectsContainerView.h"
#include "Quillmast/ui/theme/RetroEffectSettings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QScrollBar>
#include <QStringListModel>
#include <QTest>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 4 || (std::strcmp(argv[1], "--overlay") != 0 && std::strcmp(argv[1], "--bare") != 0)) {
        std::fprintf(stderr, "usage: quillmast-crt-scroll --overlay|--bare ROWS FRAMES\n");
        return 2;
    }
    const bool overlay = std::strcmp(argv[1], "--overlay") == 0;
    const int rows = std::atoi(argv[2]);
    const int frames = std::atoi(argv[3]);

    QStringList names;
    names.reserve(rows);
    for (int row = 0; row < rows; ++row)
        names.append(QStringLiteral("file-%1.txt").arg(row, 5, 10, QLatin1Char('0')));
    QStringListModel model(names);

    QWidget window;
    window.resize(1000, 700);
    auto* list = new QListView(&window);
    list->setModel(&model);
    list->setUniformItemSizes(true);
    list->setGeometry(window.rect());
    if (overlay) {
        auto* screen = new RetroEffectsContainerView(&window);
        screen->setGeometry(window.rect());
        screen->glowView().setHazeColor(QColor(0xFF, 0xB0, 0x00));
        RetroEffectSettings settings = RetroEffectSettings::fullRetro();
        // QM_BENCH_CRT_EFFECTS=scanlines,curvature,glow,flicker keeps only
        // the effects named, to see what each one costs.
        const QStringList only = QString::fromLocal8Bit(qgetenv("QM_BENCH_CRT_EFFECTS"))
                                     .split(QLatin1Char(','), Qt::SkipEmptyParts);
        if (!only.isEmpty()) {
            settings.scanlines = only.contains(QLatin1String("scanlines"));
            settings.crtCurvature = only.contains(QLatin1String("curvature"));
            settings.phosphorGlow = only.contains(QLatin1String("glow"));
            settings.screenFlicker = only.contains(QLatin1String("flicker"));
        }
        screen->setSettings(settings);
    }
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;

    QScrollBar* bar = list->verticalScrollBar();
    bar->setSingleStep(1);
    QElapsedTimer timer;
    timer.start();
    for (int frame = 0; frame < frames; ++frame) {
        bar->setValue((frame + 1) % std::max(1, bar->maximum()));
        window.repaint();
        // The flicker's frames arrive through the event loop, as in the window.
        QCoreApplication::processEvents();
    }
    std::printf("%lld\n", static_cast<long long>(timer.nsecsElapsed()));
    return 0;
}
