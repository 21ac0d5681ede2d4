// Painting of the text view: frame, margin, gutter, scroll bars, the text rows
// run by run in their styles, and the caret.

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPaintEvent>
#include <QPainter>
#include <QRawFont>

#include <algorithm>
#include <array>
#include <bitset>
#include <climits>

#include "platform/cp1251.h"
#include "platform/qt_text.h"
#include "textview/model/zq_errors.h"
#include "textview/zq_custom_memo.h"

namespace divere {

namespace {

QColor ToQColor(TRgb c) { return QColor(c.R, c.G, c.B); }

// Control characters have no glyph of their own; each still fills one cell.
QString DisplayText(std::string_view run) {
  QString s = ToQString(run);
  for (QChar& ch : s)
    if (ch.unicode() < 32) ch = QLatin1Char(' ');
  return s;
}

}  // namespace

// Runs are drawn as glyphs placed one cell apart, looked up by CP1251 byte,
// instead of as text that Qt would lay out anew for every run. A character
// the font has no glyph for sends its run to Qt's text drawing, which finds
// it in another font.
struct TzqCustomMemo::GlyphTable {
  QRawFont raw;
  std::array<quint32, 256> index{};
  std::bitset<256> known;
  QList<quint32> glyphs;    // buffers of the run being drawn
  QList<QPointF> positions;

  // The glyph of a byte; 0 when the font has none. Control characters have
  // no glyph of their own and show as a blank cell.
  quint32 Of(unsigned char b) {
    if (!known[b]) {
      const char32_t u = b < 32 ? U' ' : cp1251::ToUnicode(b);
      const QChar ch(static_cast<char16_t>(u));
      quint32 g = 0;
      int n = 1;
      if (!raw.glyphIndexesForChars(&ch, 1, &g, &n) || n != 1) g = 0;
      index[b] = g;
      known[b] = true;
    }
    return index[b];
  }
};

TzqCustomMemo::GlyphTable& TzqCustomMemo::Glyphs(TFontStyles style) {
  auto& slot = glyphTables_[style & 15];
  if (!slot) {
    slot = std::make_shared<GlyphTable>();
    slot->raw = QRawFont::fromFont(StyleFont(style));
  }
  return *slot;
}

// --- The view ---

void TzqCustomMemo::paintEvent(QPaintEvent* e) {
  pendingDirty_ = QRegion();
  QPainter p(this);
  painting_ = true;
  try {
    Paint(p, e->region());
  } catch (const std::exception& err) {
    // A bad style index in an attribute string ends this paint.
    qWarning("TzqCustomMemo: %s", err.what());
  }
  painting_ = false;
}

void TzqCustomMemo::Paint(QPainter& p, const QRegion& region) {
  if (Lines.UpdateCount > 0) return;
  if (CharHeight == 0) MeasureFont();
  const ZqRect tr = TextRect();

  DrawFrame(p, ZqRect{0, 0, width(), height()}, kFrameSunken);
  for (int i = 1; i <= LeftMargin; ++i)
    ZqLine(p, tr.Left - i, tr.Top, tr.Left - i, tr.Bottom + 1, QColor(255, 255, 255));
  if (gutterWidth_ > 1) {
    Gutter.Height = tr.Height();
    Gutter.Paint(p);
  }

  UpdateScrollBars();
  if (HasVertBar()) VertScrollBar.Paint(p);
  if (HasHorzBar()) HorzScrollBar.Paint(p);
  if (scrollBars_ == ssBoth) {
    ZqFillRect(p,
               ZqRect{VertScrollBar.Left, HorzScrollBar.Top + 1, VertScrollBar.Left + VertScrollBar.Width,
                      HorzScrollBar.Top + HorzScrollBar.Height},
               QColor(192, 192, 192));
  }

  // The region, not its bounding box: a paint may cover a changed row and a
  // strip uncovered far below it, and the rows between are not painted.
  const QRegion text = region.intersected(tr.ToQRect());
  if (text.isEmpty()) return;
  p.save();
  p.setClipRegion(text, Qt::IntersectClip);

  // Colouring walks the text in line order down to the last line in view,
  // whatever part of the view this paint covers (a line whose colours change
  // on screen is painted again); what lies below waits until it comes into
  // view.
  RefreshLineAttrs(std::min(LastVisibleLine() + 1, Lines.Count() - 1), text);
  try {
    // Only the rows that meet the region, each once.
    int done = INT_MIN;
    for (const QRect& c : text) {
      const int first = std::max(PointToPos(c.left(), c.top()).Line, done + 1);
      const int last = PointToPos(c.left(), c.bottom() + 1).Line;
      for (int l = first; l <= last; ++l) PaintLine(p, l);
      done = std::max(done, last);
    }
  } catch (...) {
    p.restore();
    throw;
  }
  if (CaretShown && blinkOn_) {
    caretRect_ = CaretRect();
    p.setCompositionMode(QPainter::CompositionMode_Difference);
    ZqFillRect(p, caretRect_, QColor(255, 255, 255));
  }
  p.restore();
}

void TzqCustomMemo::RefreshLineAttrs(int lastLine, const QRegion& painted) {
  if (!OnGetLineAttrs || lastLine < 0) return;
  const int shownFirst = TopLine, shownLast = LastVisibleLine() + 1;
  const ZqRect tr = TextRect();
  std::string& s = attrBuffer_;  // one buffer for the whole walk: a handler sees the previous result
  Lines.RefreshStaleLines(
      [&](int i) {
        OnGetLineAttrs(this, i, s);
        // A line on screen whose colours changed and that this paint does
        // not cover whole is painted again.
        if (shownFirst <= i && i <= shownLast && Lines.LineAttrs(i) != s) {
          const QRect shown = LineRect(i).ToQRect().intersected(tr.ToQRect());
          if (!(QRegion(shown) - painted).isEmpty()) InvalidateLines(i, i);
        }
        Lines.StoreLineAttrs(i, s);
      },
      lastLine);
  // A large buffer goes once no line needs it any more.
  if (s.capacity() > (std::size_t{1} << 20) && s.capacity() > 2 * static_cast<std::size_t>(Lines.MaxLineLength()))
    std::string().swap(s);
}

const QFont& TzqCustomMemo::StyleFont(TFontStyles style) {
  auto& slot = styleFonts_[style & 15];
  if (!slot) {
    QFont f = font_;
    f.setBold(style & fsBold);
    f.setItalic(style & fsItalic);
    f.setUnderline(style & fsUnderline);
    f.setStrikeOut(style & fsStrikeOut);
    // Every glyph advances by exactly one cell, whatever the font's own
    // (possibly fractional) advance is.
    qreal advance = QFontMetricsF(f).horizontalAdvance(QLatin1Char('W'));
    f.setLetterSpacing(QFont::AbsoluteSpacing, CharWidth - advance);
    slot = f;
  }
  return *slot;
}

void TzqCustomMemo::PaintLine(QPainter& p, int line) {
  const ZqRect tr = TextRect();
  const int top = tr.Top + (line - TopLine) * CharHeight;
  const ZqRect row{tr.Left, top, tr.Right, top + CharHeight};
  const QColor bk = ToQColor(Styles.BkColor(0));
  if (line >= Lines.Count()) {
    ZqFillRect(p, row, bk);
    return;
  }
  // Only the columns in view are read: a line may be far longer.
  const int len = Lines.Length(line);
  std::string_view visible, attrs;
  Lines.Part(line, LeftCol, PageCols() + 2, visible, attrs);
  // Without a handler or a provider every character is drawn in style 0.
  if (!OnGetLineAttrs && !Lines.Provider()) attrs = {};

  // The visible part of the line, cut into the parts before, inside and
  // after the selection.
  int x1 = SelStartX, y1 = SelStartY, x2 = SelEndX, y2 = SelEndY;
  OrderPositions(x1, y1, x2, y2);
  int s = 0, e = 0;
  if (line == y1) {
    s = x1 - LeftCol;
    e = len - LeftCol;
  } else if (y1 < line && line < y2) {
    s = 0;
    e = len - LeftCol;
  }
  if (line == y2) e = x2 - LeftCol;
  if (e < s) std::swap(s, e);
  const int vlen = static_cast<int>(visible.size());
  s = std::clamp(s, 0, vlen);
  e = std::clamp(e, s, vlen);

  int x = tr.Left;
  int pos = 1;  // in `attrs`, which start at LeftCol
  PaintRuns(p, visible.substr(0, s), pos, attrs, false, x, top);
  pos += s;
  PaintRuns(p, visible.substr(s, e - s), pos, attrs, true, x, top);
  pos += e - s;
  PaintRuns(p, visible.substr(e), pos, attrs, false, x, top);
  if (x < tr.Right) ZqFillRect(p, ZqRect{x, top, tr.Right, top + CharHeight}, bk);
}

void TzqCustomMemo::PaintRuns(QPainter& p, std::string_view piece, int pos, std::string_view attrs,
                              bool selected, int& x, int top) {
  const int right = TextRect().Right;
  auto attrAt = [&](int pos1) -> int {
    return pos1 - 1 < static_cast<int>(attrs.size()) ? static_cast<unsigned char>(attrs[pos1 - 1]) : 0;
  };
  while (!piece.empty() && x < right) {
    const int style = attrAt(pos);
    std::size_t n = 1;
    while (n < piece.size() && attrAt(pos + static_cast<int>(n)) == style) ++n;
    std::string_view run = piece.substr(0, n);
    const TCharStyle& cs = Styles.Items(style);
    {
      const int w = CharWidth * static_cast<int>(n);
      const QColor textColor = selected ? selColor_ : ToQColor(cs.TextColor);
      const QColor brush = selected ? selBkColor_ : ToQColor(cs.BkColor);
      ZqRect r{x, top, std::min(x + w, right), top + CharHeight};
      ZqFillRect(p, r, brush);
      // Only the characters that reach into the text area are drawn.
      const std::size_t fit = std::min<std::size_t>(n, (right - x + CharWidth - 1) / CharWidth);
      p.setPen(textColor);
      GlyphTable& g = Glyphs(cs.Style);
      bool allFound = g.raw.isValid();
      g.glyphs.resize(static_cast<qsizetype>(fit));
      g.positions.resize(static_cast<qsizetype>(fit));
      for (std::size_t i = 0; i < fit && allFound; ++i) {
        g.glyphs[i] = g.Of(static_cast<unsigned char>(run[i]));
        g.positions[i] = QPointF(static_cast<qreal>(i) * CharWidth, 0);
        allFound = g.glyphs[i] != 0;
      }
      if (allFound) {
        QGlyphRun glyphRun;
        glyphRun.setRawFont(g.raw);
        glyphRun.setGlyphIndexes(g.glyphs);
        glyphRun.setPositions(g.positions);
        glyphRun.setUnderline(cs.Style & fsUnderline);
        glyphRun.setStrikeOut(cs.Style & fsStrikeOut);
        p.drawGlyphRun(QPointF(x, top + fontAscent_), glyphRun);
      } else {
        p.setFont(StyleFont(cs.Style));
        p.drawText(QPoint(x, top + fontAscent_), DisplayText(run.substr(0, fit)));
      }
      x += w;
    }
    piece.remove_prefix(n);
    pos += static_cast<int>(n);
  }
}

}  // namespace divere
