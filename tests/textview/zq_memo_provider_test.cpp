// A read-only view whose lines come from a provider shows, scrolls, selects
// and copies exactly as a view holding the same lines in its store.

#include <QClipboard>

#include "memo_fixture.h"
#include "stale_pixels.h"

namespace divere {
namespace {

// Lines of every length, the longest far past the view's width, coloured in
// three styles; the same for both views.
std::string LineText(int i) {
  std::string s = "line " + std::to_string(i) + ":";
  for (int k = 0; k < (i * 7) % 45; ++k) s += static_cast<char>('a' + (i + k) % 26);
  return s;
}
std::string LineAttrs(int i, std::size_t length) {
  std::string a(length, static_cast<char>(1 + i % 2));
  for (std::size_t k = 5; k < length && k < 9; ++k) a[k] = 3;
  return a;
}

class Provider : public TzqLineProvider {
 public:
  int count = 60;
  int asked = 0;
  int LineCount() const override { return count; }
  void GetLine(int index, std::string& text, std::string& attrs) override {
    ++asked;
    text = LineText(index);
    attrs = LineAttrs(index, text.size());
  }
  int MaxLineLength() const override {
    int m = 0;
    for (int i = 0; i < count; ++i) m = std::max(m, static_cast<int>(LineText(i).size()));
    return m;
  }
};

class ProviderTest : public ::testing::Test {
 protected:
  static constexpr int W = 300, H = 200;
  void SetUp() override {
    parent.resize(2 * W + 30, H + 20);
    stored = Make(0);
    provided = Make(W + 10);
    std::vector<std::string> lines;
    for (int i = 0; i < provider.count; ++i) lines.push_back(LineText(i));
    stored->SetLines(lines);
    stored->OnGetLineAttrs = [](TzqCustomMemo*, int i, std::string& a) { a = LineAttrs(i, LineText(i).size()); };
    provided->Lines.SetProvider(&provider);
    provided->LinesChanged(0, -1);
    parent.show();
    QApplication::processEvents();
  }
  void TearDown() override { provided->Lines.SetProvider(nullptr); }

  TzqCustomMemo* Make(int left) {
    auto* m = new TzqCustomMemo(&parent);
    m->setGeometry(left, 0, W, H);
    QFont f(QStringLiteral("Courier New"), 10);
    f.setStyleStrategy(QFont::NoAntialias);
    m->SetFont(f);
    m->SetReadOnly(true);
    m->SetHiddenCaret(true);  // only one of the two can have the focus
    m->Styles.AddStyle(TRgb{0, 0, 0}, TRgb{255, 255, 255}, fsBold);
    m->Styles.AddStyle(TRgb{0, 0, 128}, TRgb{255, 255, 255}, 0);
    m->Styles.AddStyle(TRgb{255, 0, 0}, TRgb{255, 255, 255}, fsBold);
    return m;
  }
  static QImage Render(TzqCustomMemo* m) { return m->grab().toImage().convertToFormat(QImage::Format_RGB32); }

  // Does the same to both views and expects the same pixels and the same selection.
  void Both(const std::string& what, const std::function<void(TzqCustomMemo*)>& act) {
    SCOPED_TRACE(what);
    act(stored);
    act(provided);
    QApplication::processEvents();
    EXPECT_EQ(provided->TopLine, stored->TopLine);
    EXPECT_EQ(provided->LeftCol, stored->LeftCol);
    EXPECT_EQ(provided->GetSelText(), stored->GetSelText());
    const QImage a = Render(provided), b = Render(stored);
    EXPECT_TRUE(a == b);
    if (a != b && !qEnvironmentVariableIsEmpty("DIVERE_SHOT_DIR")) {
      a.save(qEnvironmentVariable("DIVERE_SHOT_DIR") + "/provided.png");
      b.save(qEnvironmentVariable("DIVERE_SHOT_DIR") + "/stored.png");
    }
  }

  QWidget parent;
  Provider provider;
  TzqCustomMemo* stored = nullptr;
  TzqCustomMemo* provided = nullptr;
};

TEST_F(ProviderTest, ShowsScrollsSelectsAndCopiesAsTheStoredLines) {
  Both("first page", [](TzqCustomMemo*) {});
  Both("a page down", [](TzqCustomMemo* m) {
    m->setFocus();
    QTest::keyClick(m, Qt::Key_PageDown);
  });
  Both("to the end", [](TzqCustomMemo* m) {
    m->setFocus();
    QTest::keyClick(m, Qt::Key_End, Qt::ControlModifier);
  });
  Both("far to the right", [](TzqCustomMemo* m) {
    m->SetCaretY(38);
    m->SetCaretX(48);
  });
  Both("back to column 0", [](TzqCustomMemo* m) { m->SetCaretX(0); });
  Both("a selection over lines", [](TzqCustomMemo* m) { m->SetSelection(3, 30, 12, 44); });
  Both("everything selected", [](TzqCustomMemo* m) { m->SelectAll(); });
  provided->CopyToClipboard();
  const QString fromProvider = QGuiApplication::clipboard()->text();
  stored->CopyToClipboard();
  EXPECT_EQ(fromProvider, QGuiApplication::clipboard()->text());
  EXPECT_FALSE(fromProvider.isEmpty());
  Both("back to the top", [](TzqCustomMemo* m) {
    m->ResetSelection();
    m->SetCaretX(0);
    m->SetCaretY(0);
  });
  // The store keeps only the lines it was asked for lately, not all of them.
  EXPECT_EQ(provided->Lines.Count(), provider.count);
}

// Lines the provider adds come in as the store's lines do after an append,
// and the screen shows them without stale pixels.
TEST_F(ProviderTest, LinesAddedAtTheEndAreShownAsAppended) {
  std::vector<std::string> more;
  test::ExpectScreenCurrent(provided, {{"appending",
                                        {},
                                        {{"ten lines more, the last in view",
                                          [&] {
                                            const int from = provider.count;
                                            provider.count += 10;
                                            provided->LinesChanged(from - 1, -1);
                                            provided->SetCaretY(provider.count - 1);
                                          }},
                                         {"a line taken back",
                                          [&] {
                                            provider.count -= 1;
                                            provided->LinesChanged(provider.count - 1, -1);
                                            provided->SetCaretY(provider.count - 1);
                                          }}}}});
  for (int i = 60; i < provider.count; ++i) stored->Lines.RawAdd(LineText(i));
  stored->LinesChanged(59, -1);
  stored->SetCaretY(provider.count - 1);
  QApplication::processEvents();
  EXPECT_EQ(provided->TopLine, stored->TopLine);
  EXPECT_TRUE(Render(provided) == Render(stored));
}

}  // namespace
}  // namespace divere
