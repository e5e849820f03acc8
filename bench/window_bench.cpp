// Benchmarks of the window's frame path: what one frame of the animation costs in the real window
// (turn, draw, hand the picture to the view, paint, dispatch events), next to the engine's own
// frame (turn and draw) measured in the same run.
//
// The scene: 100000 stars, diameter 13, spread 0.66, Plummer law, zoom 10, on a 1920 x 1080
// picture, with the shipped sprite sets. Runs on Qt's offscreen platform unless QT_QPA_PLATFORM
// says otherwise (e.g. "xcb" under Xvfb to include the transfer to the X server).
#include "Controls.h"
#include "Image32.h"
#include "Random.h"
#include "Unit1.h"
#include "addNoiseBackGround.h"
#include "teinteOvix.h"

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

//! The main window on the program's own folder, sized so that the picture is 1920 x 1080.
TFrmMain& window()
{
    static TFrmMain* w = [] {
        auto* frm = new TFrmMain(QStringLiteral(OVIX_PROGRAM_DIR));
        FrmMain = frm;
        frm->setMinimumSize(0, 0);
        frm->resize(kWidth, kHeight + frm->Panel1->height());
        frm->show();
        for (int i = 0; i < 50 && frm->canvasHeight != kHeight; ++i)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        frm->ScrollBarNbrEtoiles->setValue(100000);
        frm->ScrollBarDiametre->setValue(13);
        frm->ScrollBarEtalement->setValue(66);
        frm->ScrollBarZoom->setValue(10000);
        return frm;
    }();
    return *w;
}

void setSpriteMode(TFrmMain& w, bool sprites)
{
    (sprites ? static_cast<QRadioButton*>(w.RadioButtonRealiste) : w.RadioButtonPixel)->setChecked(true);
}

//! One frame of the animation loop in the real window: the loop ticks a zero-delay timer once per
//! frame, and the benchmark's clock runs from one tick to the next.
void windowFrame(benchmark::State& state, bool sprites)
{
    TFrmMain& w = window();
    setSpriteMode(w, sprites);
    if (w.canvasWidth != kWidth || w.canvasHeight != kHeight) {
        state.SkipWithError("the picture could not be made 1920 x 1080");
        return;
    }
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (!state.KeepRunning() && w.animate)
            w.ButtonAnimateAndStopClick();
    });
    ticker.start(0);
    w.ButtonAnimateAndStopClick(); // returns when the loop ends
    ticker.stop();
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

//! The engine's own frame on the same window: a turn and a drawing into the view's bitmap.
void engineFrame(benchmark::State& state, bool sprites)
{
    TFrmMain& w = window();
    setSpriteMode(w, sprites);
    TGlobularCluster3D& engine = *w.shape3d;
    TBitmap32& picture = w.Image32bits->Bitmap;
    int angle = 0;
    for (auto _ : state) {
        angle = (angle + 1) % 2881;
        engine.Rotate(angle, angle / 2, angle / 3);
        if (sprites)
            engine.DrawRotatedGlobularClusterWithStars(picture, w.centerX, w.centerY, 10.0f);
        else
            engine.DrawRotatedGlobularClusterWithPixels(picture, w.centerX, w.centerY, 10.0f);
        benchmark::DoNotOptimize(picture.Bits());
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

//! Regenerating while the star-count bar is dragged: one bar step, which generates, turns and draws.
void dragStarBar(benchmark::State& state)
{
    TFrmMain& w = window();
    setSpriteMode(w, false);
    int step = 0;
    for (auto _ : state) {
        w.ScrollBarNbrEtoiles->setValue(100000 - (++step % 2));
        QApplication::processEvents();
    }
    state.counters["per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK_CAPTURE(engineFrame, pixels, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(windowFrame, pixels, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(engineFrame, sprites, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(windowFrame, sprites, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(dragStarBar)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete FrmMain;
    return 0;
}
