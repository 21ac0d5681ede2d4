// The help window: its page, a view that never shows a caret, line-by-line
// scrolling, selection and copying, and the rich edit's single-line mode.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFontMetricsF>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QAbstractTextDocumentLayout>
#include <QTextCursor>

#include <algorithm>
#include <cstdlib>

#include <memory>
#include <vector>

#include "info/help_form.h"
#include "info/zq_rich_edit.h"

namespace divere {
namespace {

class HelpFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form = std::make_unique<THelpForm>();
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QApplication::processEvents();
    view = form->zqHideRichEdit1;
  }

  std::unique_ptr<THelpForm> form;
  TzqHideRichEdit* view = nullptr;
};

TEST_F(HelpFormTest, WindowAsDesigned) {
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Справка: нормальные алгорифмы Дивере"));
  EXPECT_EQ(form->frameGeometry().size(), QSize(772, 496));
  const QRect screen = form->screen()->availableGeometry();
  EXPECT_LE((form->frameGeometry().center() - screen.center()).manhattanLength(), 2);
  // The view fills the window, read-only, with its vertical scroll bar.
  EXPECT_EQ(view->geometry(), form->rect());
  EXPECT_TRUE(view->isReadOnly());
  EXPECT_FALSE(view->SingleLine());
  EXPECT_EQ(view->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_GT(view->verticalScrollBar()->maximum(), 0);
}

TEST_F(HelpFormTest, PageCarriesEveryTopic) {
  const QString text = view->toPlainText();
  for (const char* item : {
           "Нормальные алгорифмы Дивере",             // title
           "Что такое нормальный алгорифм Дивере?",   // section headings
           "Как работать с программой?",
           "А. А. Дивере", "1940", "Тьюринга", "Поста",  // where the notion comes from
           "сверху", "первое", "->",                  // how a step works
           "ab -> ba", "'ab' -> 'ba'", "\"ab\" -> \"ba\"", "'ab' -> \"ba\"",  // four ways to write one
           "пустым", "в начало", "последней",         // empty pattern
           "стирается",                               // empty replacement
           "a -> b.", "* -> .", "остановиться",       // terminal substitutions
           "Условие задачи", "таблицы", "F9", "F8", "зелёным", "«Скорость»", "nma", "Ctrl+P",
       })
    EXPECT_TRUE(text.contains(QString::fromUtf8(item))) << item;
}

// What the window teaches beyond the algorithm: the aids of "Отладка", the
// status line, loops, the check window and its files, the task book, the
// command-line runner, a worked example and every key.
TEST_F(HelpFormTest, PageTeachesTheAidsAndTheTaskBook) {
  const QString text = view->toPlainText();
  for (const char* item : {
           "«Шаг назад»", "Shift+F8", "«Точка останова»", "F5", "щелчок по номеру", "«Снять все точки останова»",
           "Ctrl+Shift+F5", "«Обнаруживать зацикливание»", "«Показывать замену в рабочей строке»",
           "«Проверить на наборе слов…»", "Ctrl+F9",
           "«Строка состояния»", "точка останова в строке 3", "зацикливание: шаг 43 повторяет шаг 41", "предел шагов",
           "остановлено пользователем", "алгорифм завершён",
           "совпадает со словом после шага", "sum.cases", "1011 -> 1100", "«Задачник…»", "«Папка учителя…»",
           "0# -> .1", "-> *", "10#00", "divere-cli check", "divere-cli lint", "Все клавиши",
       })
    EXPECT_TRUE(text.contains(QString::fromUtf8(item))) << item;
}

// A block of the page that holds the anchor.
QTextBlock BlockOfAnchor(QTextDocument* doc, const QString& anchor) {
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it)
      if (it.fragment().charFormat().anchorNames().contains(anchor)) return b;
  return {};
}

// Every section's heading carries an anchor, and the window opens at a
// section with its heading at the top of the view: at once when shown,
// else when it is shown next.
TEST_F(HelpFormTest, SectionsOpenAtTheirHeadings) {
  const std::pair<const char*, const char*> sections[] = {
      {"algorithm", "Что такое нормальный алгорифм Дивере?"},
      {"work", "Как работать с программой?"},
      {"protocol", "Протокол замен"},
      {"debug", "Меню «Отладка»"},
      {"match", "Замена в рабочей строке"},
      {"status", "Строка состояния"},
      {"loops", "Зацикливание"},
      {"check", "Проверка на наборе слов"},
      {"taskbook", "Задачник"},
      {"example", "Пример: задача, программа, протокол, поиск ошибки"},
      {"cli", "Программа divere-cli для учителя"},
      {"keys", "Все клавиши"},
  };
  QScrollBar* bar = view->verticalScrollBar();
  auto top = [&](const QTextBlock& block) {
    return std::min(qRound(view->document()->documentLayout()->blockBoundingRect(block).top()), bar->maximum());
  };
  int lastTop = -1;
  for (const auto& [anchor, heading] : sections) {
    const QTextBlock block = BlockOfAnchor(view->document(), QString::fromLatin1(anchor));
    ASSERT_TRUE(block.isValid()) << anchor;
    EXPECT_EQ(block.text(), QString::fromUtf8(heading));
    EXPECT_TRUE(QTextCursor(block).charFormat().fontItalic() || block.begin().fragment().charFormat().fontItalic())
        << anchor;
    form->ShowSection(QString::fromLatin1(anchor));
    EXPECT_NEAR(bar->value(), top(block), 2) << anchor;
    EXPECT_GT(top(block), lastTop) << "sections in page order";
    lastTop = top(block);
  }
  form->hide();
  bar->setValue(0);
  form->ShowSection(QStringLiteral("check"));
  EXPECT_EQ(bar->value(), 0);
  form->show();
  QApplication::processEvents();
  EXPECT_NEAR(bar->value(), top(BlockOfAnchor(view->document(), QStringLiteral("check"))), 2);
  if (const char* dir = std::getenv("DIVERE_SHOT_DIR"))
    for (const auto& [anchor, heading] : sections) {
      form->ShowSection(QString::fromLatin1(anchor));
      form->grab().save(QString::fromLocal8Bit(dir) + "/help_" + anchor + ".png");
    }
}

// Centred bold sans-serif title, italic headings, indented body paragraphs,
// examples in bold Courier New with blue arrows.
TEST_F(HelpFormTest, PageLayout) {
  QTextDocument* doc = view->document();
  const QTextBlock title = doc->begin();
  EXPECT_EQ(title.text(), QStringLiteral("Нормальные алгорифмы Дивере"));
  EXPECT_TRUE(title.blockFormat().alignment() & Qt::AlignHCenter);
  EXPECT_EQ(title.charFormat().fontWeight(), QFont::Bold);
  EXPECT_TRUE(title.charFormat().fontFamilies().toStringList().contains(QStringLiteral("Arial")));

  int headings = 0, indented = 0, arrows = 0;
  for (QTextBlock b = title.next(); b.isValid(); b = b.next()) {
    if (b.text().endsWith(u'?')) {
      ++headings;
      EXPECT_TRUE(b.charFormat().fontItalic()) << b.text().toStdString();
    } else if (b.blockFormat().textIndent() > 0 && b.blockFormat().leftMargin() > 0) {
      ++indented;
    }
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      if (f.text() != QStringLiteral("->")) continue;
      ++arrows;
      EXPECT_EQ(f.charFormat().foreground().color(), QColor(0, 0, 255));
      EXPECT_EQ(f.charFormat().fontWeight(), QFont::Bold);
      EXPECT_TRUE(f.charFormat().fontFamilies().toStringList().contains(QStringLiteral("Courier New")));
      EXPECT_GT(b.blockFormat().leftMargin(), 30) << "examples stand apart from the text";
    }
  }
  EXPECT_EQ(headings, 2);
  EXPECT_GT(indented, 10);
  EXPECT_GE(arrows, 9);
}

// Pictures of the view taken over more than a blink period of a caret.
std::vector<QImage> Pictures(QWidget* w) {
  std::vector<QImage> shots;
  for (int i = 0; i < 7; ++i) {
    shots.push_back(w->grab().toImage());
    QTest::qWait(200);
  }
  return shots;
}

TEST_F(HelpFormTest, NoCaretAfterClicksFocusAndKeys) {
  // A second window that has never been touched shows the page as it is.
  THelpForm untouched;
  untouched.setGeometry(form->geometry().translated(40, 40));
  untouched.show();
  QApplication::processEvents();
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));

  view->setFocus();
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(120, 60));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(300, 90));
  for (Qt::Key key : {Qt::Key_Right, Qt::Key_Left, Qt::Key_End, Qt::Key_Home, Qt::Key_Down, Qt::Key_Up})
    QTest::keyClick(view, key);
  ASSERT_TRUE(view->hasFocus());
  ASSERT_EQ(view->verticalScrollBar()->value(), 0);

  const QImage reference = untouched.zqHideRichEdit1->viewport()->grab().toImage();
  for (const QImage& shot : Pictures(view->viewport())) EXPECT_EQ(shot, reference);
}

// Ctrl+End goes to the end of the page and Ctrl+Home back to its start;
// Home and End do the same.
TEST_F(HelpFormTest, CtrlHomeAndCtrlEndGoToTheStartAndTheEnd) {
  QScrollBar* bar = view->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  for (const Qt::KeyboardModifiers mods : {Qt::KeyboardModifiers(Qt::ControlModifier), Qt::KeyboardModifiers()}) {
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_End, mods);
    EXPECT_EQ(bar->value(), bar->maximum()) << mods;
    QTest::keyClick(view, Qt::Key_Up);
    QTest::keyClick(view, Qt::Key_Home, mods);
    EXPECT_EQ(bar->value(), 0) << mods;
  }
}

TEST_F(HelpFormTest, UpAndDownScrollLineByLine) {
  // The page: each Down moves on by one line of it, each Up back.
  QScrollBar* bar = view->verticalScrollBar();
  std::vector<int> tops{bar->value()};
  for (int k = 0; k < 12; ++k) {
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_GT(bar->value(), tops.back());
    EXPECT_LT(bar->value() - tops.back(), 60) << "more than a line and its spacing at step " << k;
    tops.push_back(bar->value());
  }
  for (int k = 11; k >= 0; --k) {
    QTest::keyClick(view, Qt::Key_Up);
    EXPECT_EQ(bar->value(), tops[k]);
  }

  // Lines of one height.
  view->setPlainText(QString(QStringLiteral("line\n")).repeated(200));
  QApplication::processEvents();
  ASSERT_EQ(bar->value(), 0);
  const double margin = view->document()->documentMargin();
  const double line = QFontMetricsF(view->document()->defaultFont()).height();

  // Each Down brings the next line to the top of the view.
  for (int k = 1; k <= 5; ++k) {
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_NEAR(bar->value(), margin + k * line, 1.0) << k;
  }
  for (int k = 4; k >= 1; --k) {
    QTest::keyClick(view, Qt::Key_Up);
    EXPECT_NEAR(bar->value(), margin + k * line, 1.0) << k;
  }
  QTest::keyClick(view, Qt::Key_Up);
  EXPECT_EQ(bar->value(), 0);
  QTest::keyClick(view, Qt::Key_Up);
  EXPECT_EQ(bar->value(), 0);

  // At the end Down stays there.
  bar->setValue(bar->maximum());
  QTest::keyClick(view, Qt::Key_Down);
  EXPECT_EQ(bar->value(), bar->maximum());
}

TEST_F(HelpFormTest, TextCannotBeChangedButCanBeSelectedAndCopied) {
  const QString page = view->toHtml();
  view->setFocus();
  QApplication::clipboard()->setText(QStringLiteral("pasted"));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(100, 60));
  QTest::keyClicks(view, QStringLiteral("abc"));
  for (Qt::Key key : {Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Return, Qt::Key_Space})
    QTest::keyClick(view, key);
  QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
  QTest::keyClick(view, Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(view->toHtml(), page);

  // A drag across the title selects it; Ctrl+C copies the selection.
  const QRect title = view->cursorRect(QTextCursor(view->document()->begin()));
  const int y = title.center().y();
  QTest::mousePress(view->viewport(), Qt::LeftButton, {}, QPoint(2, y));
  QTest::mouseMove(view->viewport(), QPoint(view->viewport()->width() - 2, y));
  QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, QPoint(view->viewport()->width() - 2, y));
  ASSERT_TRUE(view->textCursor().hasSelection());
  EXPECT_EQ(view->textCursor().selectedText(), QStringLiteral("Нормальные алгорифмы Дивере"));
  QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Нормальные алгорифмы Дивере"));
  EXPECT_EQ(view->toHtml(), page);
}

TEST_F(HelpFormTest, PageThatCannotBeReadLeavesAnEmptyReadOnlyView) {
  form->LoadPage(QStringLiteral(":/no-such-page"));
  EXPECT_TRUE(view->document()->isEmpty());
  EXPECT_TRUE(view->isReadOnly());
}

TEST_F(HelpFormTest, ClosingHidesAndKeepsThePage) {
  const QString page = view->toPlainText();
  form->close();
  EXPECT_FALSE(form->isVisible());
  form->show();
  EXPECT_EQ(view->toPlainText(), page);
}

// Leaves a picture of the window for a look.
// Leaves a picture of the window in the folder named by DIVERE_SHOT_DIR, for
// a person to look at.
TEST_F(HelpFormTest, Picture) {
  const QString dir = qEnvironmentVariable("DIVERE_SHOT_DIR");
  if (dir.isEmpty()) GTEST_SKIP() << "set DIVERE_SHOT_DIR to a folder to get the picture";
  EXPECT_TRUE(form->grab().save(QDir(dir).filePath(QStringLiteral("help.png"))));
}

TEST(TzqRichEdit, SingleLineKeepsOneLine) {
  TzqRichEdit edit;
  edit.SetSingleLine(true);
  edit.show();
  edit.setFocus();
  QTest::keyClicks(&edit, QStringLiteral("ab"));
  QTest::keyClick(&edit, Qt::Key_Return);
  QApplication::clipboard()->setText(QStringLiteral("cd\r\nef"));
  edit.paste();
  EXPECT_EQ(edit.toPlainText(), QStringLiteral("abcd"));
  EXPECT_EQ(edit.lineWrapMode(), QTextEdit::NoWrap);
  EXPECT_EQ(edit.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

  edit.SetSingleLine(false);
  QTest::keyClick(&edit, Qt::Key_Return);
  edit.paste();
  EXPECT_EQ(edit.toPlainText(), QStringLiteral("abcd\ncd\nef"));
}

}  // namespace
}  // namespace divere
