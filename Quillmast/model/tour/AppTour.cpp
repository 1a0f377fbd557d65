/*
 * Steps a user through the tour by holding the step list, the current index and a running flag,
 * and by emitting signals that the overlay follows. start() builds the list from the window's
 * layout, next() and back() go through goTo(), and each way out passes through end(), which undoes
 * what the tour changed. Hooks may be left empty and are tested before each call.
 */
#include "Quillmast/model/tour/AppTour.h"

#include "TessalCore/platform/UserDefaults.h"

#include <QPointer>
#include <QTimer>

namespace {

// The window is up and drawn before the tour dims it.
constexpr std::chrono::milliseconds kStartDelay(600);
// The preview has its final size by then, for the spotlight to frame it.
constexpr std::chrono::milliseconds kPreviewLayoutDelay(50);

}  // namespace

AppTour::AppTour(UserDefaults& defaults, AppTourHooks hooks, Scheduler scheduler, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_hooks(std::move(hooks))
    , m_scheduler(std::move(scheduler))
{
    // With this as its context, the timer drops the call if the tour is destroyed first.
    if (!m_scheduler)
        m_scheduler = [this](std::chrono::milliseconds delay, std::function<void()> run) {
            QTimer::singleShot(delay, this, std::move(run));
        };
}

void AppTour::maybeStartOnFirstLaunch()
{
    if (m_defaults.boolForKey(hasSeenAppTourKey))
        return;
    // Before it shows: a tour cut short by quitting is not offered again.
    m_defaults.set(hasSeenAppTourKey, true);
    // A scheduler passed in knows nothing of this object's lifetime, so the delayed call checks
    // that the tour still exists.
    QPointer<AppTour> self(this);
    m_scheduler(kStartDelay, [self] {
        if (self)
            self->start();
    });
}

void AppTour::start()
{
    if (m_running)
        return;
    m_steps = buildTourSteps(m_hooks.layout ? m_hooks.layout() : TourLayout{});
    if (m_steps.isEmpty())
        return;
    m_index = 0;
    m_running = true;
    showStep();
}

QString AppTour::counterText() const
{
    return QString::number(m_index + 1) + QStringLiteral(" of ") + QString::number(m_steps.size());
}

QString AppTour::nextTitle() const
{
    return m_index == m_steps.size() - 1 ? QStringLiteral("Done") : QStringLiteral("Next");
}

TourAnchor AppTour::currentAnchor() const
{
    const TourAnchor anchor = currentStep().anchor;
    if (anchor == TourAnchor::preview && !(m_hooks.isPreviewVisible && m_hooks.isPreviewVisible()))
        return TourAnchor::none;
    return anchor;
}

void AppTour::next()
{
    goTo(m_index + 1);
}

void AppTour::back()
{
    goTo(m_index - 1);
}

void AppTour::skip()
{
    end();
}

void AppTour::openGuide()
{
    if (!m_running)
        return;
    // Ending first gives focus back to the pane before the guide opens; the other order would take
    // it away from the guide.
    end();
    if (m_hooks.openGuide)
        m_hooks.openGuide();
}

void AppTour::goTo(int index)
{
    if (!m_running || index < 0)
        return;
    // This is how "Done" works: next() on the last step goes one past the end.
    if (index >= m_steps.size()) {
        end();
        return;
    }
    m_index = index;
    showStep();
}

void AppTour::showStep()
{
    const bool previewShown = m_hooks.isPreviewVisible && m_hooks.isPreviewVisible();
    const bool retro = m_hooks.hasRetroEffects && m_hooks.hasRetroEffects();
    if (currentStep().opensPreview && !previewShown && !retro && m_hooks.showPreview) {
        m_hooks.showPreview();
        // Remembered so that end() closes only a preview the tour opened, not one the user already
        // had.
        m_openedPreview = true;
        QPointer<AppTour> self(this);
        m_scheduler(kPreviewLayoutDelay, [self] {
            if (self)
                Q_EMIT self->layoutRequested();
        });
    }
    Q_EMIT stepShown();
}

void AppTour::end()
{
    if (!m_running)
        return;
    m_running = false;
    // From here currentStep() has no valid element, so a listener to ended() must not ask for it.
    m_steps.clear();
    if (std::exchange(m_openedPreview, false) && m_hooks.hidePreview)
        m_hooks.hidePreview();
    Q_EMIT ended();
    if (m_hooks.restoreFocus)
        m_hooks.restoreFocus();
}
