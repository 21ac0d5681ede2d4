#include "platform/window_place.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QPointer>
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
  }

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (object == window_ && event->type() == QEvent::Show) {
      Watch();
      if (onShow && (!shown_ || design.everyShow)) Place(!shown_);
      shown_ = true;
      return false;
    }
    // The first expose, move or resize of the window after the window
    // manager framed it places it once more, by its frame. A manager that
    // keeps the client area where it was and puts the frame around it moves
    // nothing, but exposes the window in its frame.
    if (object == watched_ && !framed_ && window_->isVisible() &&
        (event->type() == QEvent::Expose || event->type() == QEvent::Move || event->type() == QEvent::Resize) &&
        FrameKnown())
      PlaceNow();
    return false;
  }

 private:
  static constexpr const char* kName = "WindowPlacer";

  explicit WindowPlacer(QWidget* window) : QObject(window), window_(window) {
    setObjectName(QString::fromLatin1(kName));
    window->installEventFilter(this);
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
  // A frame of some width on each side; while the window is being framed
  // the window system may report none, or nonsense.
  bool FrameKnown() const {
    const QMargins m = Margins();
    return !m.isNull() && m.left() >= 0 && m.top() >= 0 && m.right() >= 0 && m.bottom() >= 0;
  }

  QScreen* Screen() const {
    const QWidget* owner = window_->parentWidget() ? window_->parentWidget()->window() : window_;
    QScreen* screen = owner->screen();
    return screen ? screen : QGuiApplication::primaryScreen();
  }

  void PlaceNow() {
    QScreen* screen = Screen();
    if (!screen) return;
    framed_ = FrameKnown();
    const QMargins m = framed_ ? Margins() : QMargins();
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
  bool framed_ = false;   // placed with its frame known
  QPointer<QWindow> watched_;  // the window system's window followed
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
