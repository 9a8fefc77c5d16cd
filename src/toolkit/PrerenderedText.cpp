#include "PrerenderedText.h"

#include <QColor>
#include <QDeadlineTimer>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QMutex>
#include <QPainter>
#include <QStyle>
#include <QThreadPool>
#include <QToolButton>
#include <QWaitCondition>
#include <QWidget>
#include <atomic>
#include <cmath>
#include <tuple>
#include <utility>

namespace {

// Everything the drawn pixels depend on.
struct Key {
  QString text;
  QString font;
  QRgb color = 0;
  QSize size;
  int flags = 0;
  qreal ratio = 1;
  int dpiX = 0;
  int dpiY = 0;
  bool operator==(const Key& o) const {
    return std::tie(text, font, color, size, flags, ratio, dpiX, dpiY) ==
           std::tie(o.text, o.font, o.color, o.size, o.flags, o.ratio, o.dpiX, o.dpiY);
  }
};

size_t qHash(const Key& k, size_t seed = 0) {
  return qHashMulti(seed, k.text, k.font, k.color, k.size.width(), k.size.height(), k.flags, k.dpiY);
}

struct Job {
  Key key;
  QFont font;
};

struct Store {
  QMutex mutex;
  QWaitCondition drawn;
  QHash<Key, QImage> pictures;
  QHash<Key, int> pending;  // how many queued jobs will still draw the key
  int working = 0;          // workers that have started on their jobs
  // A worker started ahead (warmUp()) that waits for the window's words; they are handed over in
  // handed, and handedIn wakes it.
  bool waiting = false;
  QList<Job> handed;
  QWaitCondition handedIn;
};

Store& store() {
  static Store s;
  return s;
}

std::atomic<int> usedPictures{0};

// As QPainter::drawText(rect, flags, text) with that font and colour draws it onto a surface of
// that ratio and resolution, on a transparent picture of the box's size.
QImage render(const Job& job) {
  const Key& k = job.key;
  QImage picture(QSize(int(std::ceil(k.size.width() * k.ratio)), int(std::ceil(k.size.height() * k.ratio))),
                 QImage::Format_ARGB32_Premultiplied);
  picture.setDevicePixelRatio(k.ratio);
  picture.setDotsPerMeterX(qRound(k.dpiX / 0.0254));
  picture.setDotsPerMeterY(qRound(k.dpiY / 0.0254));
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setFont(job.font);
  p.setPen(QColor::fromRgba(k.color));
  p.drawText(QRect(QPoint(0, 0), k.size), k.flags, k.text);
  return picture;
}

void addJob(QList<Job>& jobs, const QWidget* w, const QString& text, const QRect& box, int flags,
            QPalette::ColorRole role) {
  if (box.isEmpty()) return;
  // A disabled control's colours, else both of an enabled one's: the first frame often comes
  // before the display has made the window active.
  QList<QPalette::ColorGroup> groups{QPalette::Disabled};
  if (w->isEnabled()) groups = {QPalette::Inactive, QPalette::Active};
  for (const QPalette::ColorGroup group : groups) {
    const QBrush brush = w->palette().brush(group, role);
    if (brush.style() != Qt::SolidPattern) continue;
    Job job{{text, w->font().key(), brush.color().rgba(), box.size(), flags, w->devicePixelRatioF(), w->logicalDpiX(),
             w->logicalDpiY()},
            w->font()};
    bool known = false;
    for (const Job& j : jobs) known = known || j.key == job.key;
    if (!known) jobs.append(std::move(job));
  }
}

// A plain-text label's text as QLabel draws it: in its contents less the margin, its alignment
// (with tabs expanded, as a label always has them) made visual, and the text's direction forced.
void addLabel(QList<Job>& jobs, const QLabel* label) {
  const QString& text = label->text();
  // Rich, selectable or focusable text, and an indent, are laid out by the label itself.
  const bool plain = label->textFormat() == Qt::PlainText ||
                     (label->textFormat() == Qt::AutoText && !Qt::mightBeRichText(text));
  if (text.isEmpty() || !plain || label->focusPolicy() != Qt::NoFocus || label->indent() > 0 ||
      (label->textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard)))
    return;
  const Qt::LayoutDirection direction = text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
  int align = int(label->alignment()) | Qt::TextExpandTabs;
  if (label->wordWrap()) align |= Qt::TextWordWrap;
  const int flags = int(QStyle::visualAlignment(direction, Qt::Alignment(align))) |
                    (direction == Qt::LeftToRight ? Qt::TextForceLeftToRight : Qt::TextForceRightToLeft);
  const int m = label->margin();
  addJob(jobs, label, text, label->contentsRect().adjusted(m, m, -m, -m), flags, label->foregroundRole());
}

// A tool button without an icon shows its text whatever its style:
// centred inside the frame, in ButtonText.
void addToolButton(QList<Job>& jobs, const QToolButton* button) {
  if (button->text().isEmpty() || !button->icon().isNull())
    return;
  const QStyle* style = button->style();
  const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
  int flags = Qt::AlignCenter | Qt::TextShowMnemonic;
  if (!style->styleHint(QStyle::SH_UnderlineShortcut, nullptr, button)) flags |= Qt::TextHideMnemonic;
  addJob(jobs, button, button->text(), button->rect().adjusted(frame, frame, -frame, -frame), flags,
         QPalette::ButtonText);
}

}  // namespace

namespace PrerenderedText {

namespace {
// How long a worker started ahead waits for the window's words before it gives up.
constexpr int kWaitForWordsMs = 2000;

void drawAll(const QList<Job>& jobs) {
  Store& st = store();
  for (const Job& j : jobs) {
    QImage picture = render(j);
    QMutexLocker lock(&st.mutex);
    st.pictures.insert(j.key, std::move(picture));
    if (--st.pending[j.key] == 0) st.pending.remove(j.key);
    st.drawn.wakeAll();
  }
}
}  // namespace

void warmUp(const QList<QFont>& fonts) {
  Store& s = store();
  {
    QMutexLocker lock(&s.mutex);
    if (s.waiting) return;
    s.waiting = true;
  }
  QThreadPool::globalInstance()->start([fonts] {
    {
      QMutexLocker lock(&store().mutex);
      ++store().working;
    }
    {
      QImage sample(QSize(64, 32), QImage::Format_ARGB32_Premultiplied);
      sample.fill(Qt::transparent);
      QPainter p(&sample);
      for (const QFont& font : fonts) {
        p.setFont(font);
        p.drawText(QRect(0, 0, 64, 32), Qt::AlignLeft, QStringLiteral("Ag"));
      }
    }
    Store& st = store();
    QList<Job> jobs;
    {
      QMutexLocker lock(&st.mutex);
      QDeadlineTimer deadline(kWaitForWordsMs);
      while (st.waiting && st.handed.isEmpty())
        if (!st.handedIn.wait(&st.mutex, deadline)) break;
      jobs = std::exchange(st.handed, {});
      st.waiting = false;
      if (jobs.isEmpty()) {
        --st.working;
        return;
      }
    }
    drawAll(jobs);
    QMutexLocker lock(&st.mutex);
    --st.working;
  });
}

void prepare(QWidget* window) {
  QList<Job> jobs;
  for (const QWidget* w : window->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(window)) continue;
    if (const auto* label = qobject_cast<const QLabel*>(w))
      addLabel(jobs, label);
    else if (const auto* button = qobject_cast<const QToolButton*>(w))
      addToolButton(jobs, button);
  }
  Store& s = store();
  {
    QMutexLocker lock(&s.mutex);
    if (jobs.isEmpty()) {
      // Nothing to draw: a worker started ahead need not wait for words.
      s.waiting = false;
      s.handedIn.wakeAll();
      return;
    }
    for (const Job& j : jobs) ++s.pending[j.key];
    // The worker started ahead has the faces ready: the words go to it.
    if (s.waiting && s.handed.isEmpty()) {
      s.handed = std::move(jobs);
      s.handedIn.wakeAll();
      return;
    }
  }
  QThreadPool::globalInstance()->start([jobs = std::move(jobs)] {
    Store& st = store();
    {
      QMutexLocker lock(&st.mutex);
      ++st.working;
    }
    drawAll(jobs);
    QMutexLocker lock(&st.mutex);
    --st.working;
  });
}

bool draw(QPainter* painter, const QRect& rect, int flags, const QColor& color, const QString& text) {
  const QPaintDevice* device = painter->device();
  if (!device || text.isEmpty() || painter->opacity() != 1.0 ||
      painter->compositionMode() != QPainter::CompositionMode_SourceOver)
    return false;
  // Whole-pixel moves only: a scaled or shifted-by-a-fraction painter would draw other pixels.
  const QTransform t = painter->worldTransform();
  if (t.type() > QTransform::TxTranslate || t.dx() != std::round(t.dx()) || t.dy() != std::round(t.dy()))
    return false;
  const Key key{text,
                painter->font().key(),
                color.rgba(),
                rect.size(),
                flags,
                device->devicePixelRatio(),
                device->logicalDpiX(),
                device->logicalDpiY()};
  Store& s = store();
  QImage picture;
  {
    QMutexLocker lock(&s.mutex);
    if (s.pictures.isEmpty() && s.pending.isEmpty()) return false;
    // A worker under way is waited for; one that has not started yet (every thread busy) is not.
    if (s.pending.contains(key) && s.working == 0) return false;
    while (s.pending.contains(key)) s.drawn.wait(&s.mutex);
    picture = s.pictures.value(key);
  }
  if (picture.isNull()) return false;
  painter->drawImage(rect.topLeft(), picture);
  ++usedPictures;
  return true;
}

int drawnFromPictures() { return usedPictures.load(); }

}  // namespace PrerenderedText
