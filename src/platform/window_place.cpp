#include "platform/window_place.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace divere {

namespace {

// Follows one window's showings and its first frame report. A child of the
// window, found again by its name.
class WindowPlacer : public QObject {
 public:
  static WindowPlacer* Of(QWidget* window) {
    if (auto* p = window->findChild<QObject*>(kName, Qt::FindDirectChildrenOnly)) return static_cast<WindowPlacer*>(p);
    return new WindowPlacer(window);
  }

  WindowDesign design;
  // Placed by its own showings (PlaceWindow), not by the window's code.
  bool onShow = false;

  // Places the window by the design, its frame as the window system reports
  // it now; `first`: the designed size applies.
  void Place(bool first) {
    Watch();
    sizeOnce_ = first ? design.outer : QSize();
    PlaceNow();
    Settle();
  }

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (object == window_ && event->type() == QEvent::Show) {
      Watch();
      if (onShow && (!shown_ || design.everyShow)) Place(!shown_);
      shown_ = true;
      return false;
    }
    // While the window settles after its showing, an expose, move or
    // resize that comes with a new frame places it once more, by that
    // frame. A manager that keeps the client area where it was and puts the
    // frame around it moves nothing, but exposes the window in its frame.
    if (object == watched_ && settle_.isActive() &&
        (event->type() == QEvent::Expose || event->type() == QEvent::Move || event->type() == QEvent::Resize))
      PlaceIfFrameChanged();
    return false;
  }

 private:
  static constexpr const char* kName = "WindowPlacer";
  static constexpr int kSettlePollMs = 50;
  static constexpr int kSettleMs = 5000;
  static constexpr int kSteadyPolls = 10;  // the same frame this long: settled

  explicit WindowPlacer(QWidget* window) : QObject(window), window_(window) {
    setObjectName(QString::fromLatin1(kName));
    window->installEventFilter(this);
    settle_.setInterval(kSettlePollMs);
    connect(&settle_, &QTimer::timeout, this, [this] { SettleStep(); });
  }

  // While a window manager frames a window, the frame the window system
  // reports may first be none, then a half-made one, then the real one, and
  // on a busy machine the last may come after every event of the window has
  // passed. So for a while after a showing the window is placed again
  // whenever the frame it was placed by has changed, until that frame has
  // stayed the same for a moment.
  void Settle() {
    settlePolls_ = steadyPolls_ = 0;
    settle_.start();
  }
  void SettleStep() {
    if (!window_->isVisible() || ++settlePolls_ * kSettlePollMs >= kSettleMs) return settle_.stop();
    if (FrameKnown() && Margins() != placedBy_) {
      PlaceNow();
      steadyPolls_ = 0;
    } else if (!placedBy_.isNull() && ++steadyPolls_ >= kSteadyPolls) {
      settle_.stop();
    }
  }
  void PlaceIfFrameChanged() {
    if (window_->isVisible() && FrameKnown() && Margins() != placedBy_) PlaceNow();
  }

  // The window system's window, whose events tell when the frame is there.
  void Watch() {
    QWindow* handle = window_->windowHandle();
    if (!handle || handle == watched_) return;
    handle->installEventFilter(this);
    watched_ = handle;
  }

  QMargins Margins() const {
    const QWindow* handle = window_->windowHandle();
    return handle ? handle->frameMargins() : QMargins();
  }
  // A frame of some width on some side; while the window is being framed
  // the window system may report none, or nonsense: negative widths, or a
  // frame with nothing at its left and top, which is the frame before the
  // manager has moved the window into it.
  bool FrameKnown() const {
    const QMargins m = Margins();
    return m.left() >= 0 && m.top() >= 0 && m.right() >= 0 && m.bottom() >= 0 && (m.left() > 0 || m.top() > 0);
  }

  QScreen* Screen() const {
    const QWidget* owner = window_->parentWidget() ? window_->parentWidget()->window() : window_;
    QScreen* screen = owner->screen();
    return screen ? screen : QGuiApplication::primaryScreen();
  }

  void PlaceNow() {
    QScreen* screen = Screen();
    if (!screen) return;
    const QMargins m = FrameKnown() ? Margins() : QMargins();
    placedBy_ = m;
    const QSize frameExtra(m.left() + m.right(), m.top() + m.bottom());
    const QRect available = screen->availableGeometry();
    const QSize outer = sizeOnce_.isValid() ? sizeOnce_ : window_->size() + frameExtra;
    QRect frame(design.at ? screen->geometry().topLeft() + *design.at : available.topLeft(), outer);
    frame = FitFrame(frame, available);
    // A window that cannot be as small as that keeps its smallest size.
    const QSize client =
        (frame.size() - frameExtra).expandedTo(window_->minimumSize()).boundedTo(window_->maximumSize());
    frame.setSize(client + frameExtra);
    if (!design.at)
      frame.moveTopLeft(available.topLeft() + QPoint((available.width() - frame.width()) / 2,
                                                     (available.height() - frame.height()) / 2));
    frame = FitFrame(QRect(frame.topLeft(), frame.size().boundedTo(available.size())), available);
    // The client area inside the frame, as far as the frame is known.
    window_->setGeometry(QRect(frame.topLeft() + QPoint(m.left(), m.top()), client));
  }

  QWidget* window_;
  QSize sizeOnce_;        // the designed size, for the placements of the first showing
  bool shown_ = false;    // shown before
  QMargins placedBy_;     // the frame the window was last placed by
  QPointer<QWindow> watched_;  // the window system's window followed
  QTimer settle_;         // watches the window while it settles
  int settlePolls_ = 0, steadyPolls_ = 0;
};

}  // namespace

QRect FitFrame(const QRect& frame, const QRect& available) {
  const QSize size = frame.size().boundedTo(available.size());
  const int x = std::clamp(frame.x(), available.left(), available.left() + available.width() - size.width());
  const int y = std::clamp(frame.y(), available.top(), available.top() + available.height() - size.height());
  return QRect(QPoint(x, y), size);
}

void PlaceWindow(QWidget* window, const WindowDesign& design) {
  WindowPlacer* placer = WindowPlacer::Of(window);
  placer->design = design;
  placer->onShow = true;
}

void CentreWhenShown(QWidget* window, QSize outer) {
  WindowPlacer* placer = WindowPlacer::Of(window);
  placer->design = WindowDesign{outer, std::nullopt, false};
  placer->Place(outer.isValid());
}

}  // namespace divere
