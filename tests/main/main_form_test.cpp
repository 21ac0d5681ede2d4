/*
 * Exercises the main window through the fixture's form: its start state, widget geometry, fonts
 * and hints, menus, the speed radio group, the resize rules, the ruler bitmap, store and restore
 * of the work string, modification tracking, the caption, refusal of characters outside CP1251,
 * and opening task files. Each test acts through widgets, QTest input or direct calls, then reads
 * back widget state, Runner().State() and Document().Modified(). Dialog output is read from
 * dialogs.Messages, and DialogButton answers are queued in dialogs.Answers. TaskFileTest adds a
 * temporary directory to write task files into.
 */
#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTemporaryDir>
#include <QToolButton>

#include <fstream>

#include "cp.h"
#include "files/task_file.h"
#include "platform/qt_dialogs.h"
#include "platform/qt_text.h"
#include "qt_env.h"

namespace divere {

TEST_F(MainFormTest, StartState) {
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Нормальные алгорифмы Дивере"));
  EXPECT_EQ(form->frameGeometry().size(), QSize(874, 640));
  EXPECT_EQ(form->WorkEdit->text(), QStringLiteral("1011"));
  EXPECT_EQ(form->WorkText(), "1011");
  EXPECT_TRUE(form->Memo->toPlainText().isEmpty());
  // Eleven rows: the fixed caption row plus ten empty substitution rows.
  EXPECT_EQ(form->ProgrGrid->RowCount(), 11);
  EXPECT_TRUE(form->VMediumMI->isChecked());
  // The medium speed is checked, and its interval is 500 ms, as SpeedsAreOneRadioGroup maps it.
  EXPECT_EQ(form->Runner().State().RunInterval, 500);
  EXPECT_EQ(form->Runner().State().HighlightedRow, -1);
  EXPECT_FALSE(form->Document().Modified());
  // Current cell: column 4 of row 1.
  EXPECT_EQ(form->ProgrGrid->Col(), 4);
  // Row 1 being current is why UpBtn is disabled and DownBtn enabled below.
  EXPECT_EQ(form->ProgrGrid->Row(), 1);
  EXPECT_EQ(form->CurrentRow, 1);
  // Run controls as at program start.
  EXPECT_TRUE(form->RunBtn->isVisible());
  EXPECT_FALSE(form->StopBtn->isVisible());
  // Stop shares Run's place (both at 171, 6 in LayoutAsDesigned), so only one of them may be
  // visible at a time.
  EXPECT_EQ(form->StopBtn->pos(), form->RunBtn->pos());
  EXPECT_TRUE(form->PauseMI->isEnabled());
  // The menu item and the tool button start out differently; the first user edit disables PauseMI
  // (UserEditsMarkTheTaskModified).
  EXPECT_FALSE(form->PauseBtn->isEnabled());
  EXPECT_FALSE(form->StopMI->isEnabled());
  EXPECT_FALSE(form->RestoreBtn->isEnabled());
  EXPECT_FALSE(form->UpBtn->isEnabled());
  EXPECT_TRUE(form->DownBtn->isEnabled());
  EXPECT_FALSE(form->RunTimer->isActive());
}

TEST_F(MainFormTest, LayoutAsDesigned) {
  struct Place {
    const char* name;
    QRect rect;  // in the parent's coordinates
  };
  const Place places[] = {
      {"NewBtn", {7, 6, 25, 25}},       {"OpenBtn", {33, 6, 25, 25}},      {"SaveBtn", {59, 6, 25, 25}},
      {"StoreBtn", {91, 6, 25, 25}},    {"RestoreBtn", {117, 6, 25, 25}},  {"RunBtn", {171, 6, 25, 25}},
      {"PauseBtn", {197, 6, 25, 25}},   {"StepBtn", {223, 6, 25, 25}},     {"StopBtn", {171, 6, 25, 25}},
      {"Label1", {7, 5, -1, -1}},       {"Label2", {4, 29, -1, -1}},       {"NumPB", {117, 5, 725, 20}},
      {"WorkEdit", {117, 25, 710, 29}}, {"ProtocolBtn", {3, 25, 25, 27}},  {"InsUpBtn", {4, 27, 25, 27}},
      {"InsDownBtn", {4, 54, 25, 25}},  {"DelLineBtn", {4, 79, 25, 25}},   {"UpBtn", {4, 104, 25, 25}},
      {"DownBtn", {4, 129, 25, 25}},
  };
  // Each widget is found by object name, and its position is compared in its parent's coordinates.
  for (const Place& p : places) {
    SCOPED_TRACE(p.name);
    auto* w = form->findChild<QWidget*>(QString::fromLatin1(p.name));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->pos(), p.rect.topLeft());
    // A width of -1, as for Label1 {7, 5, -1, -1}, means only the top-left corner is checked.
    if (p.rect.width() >= 0) {
      EXPECT_EQ(w->size(), p.rect.size());
    }
  }
  EXPECT_EQ(form->TopPanel->height(), 38);
  EXPECT_EQ(form->Panel1->height(), 27);
  EXPECT_EQ(form->Memo->height(), 89);
  EXPECT_EQ(form->Splitter1->handleWidth(), 3);
  EXPECT_EQ(form->LentaPanel->height(), 65);
  EXPECT_EQ(form->Panel3->height(), 25);
  EXPECT_EQ(form->Panel3->text(), QStringLiteral("    Система подстановок:"));
  EXPECT_EQ(form->Panel4->width(), 35);
  EXPECT_EQ(form->Panel5->width(), 33);
  EXPECT_EQ(form->Panel5->geometry().right(), form->LentaPanel->width() - 1);
  EXPECT_EQ(form->Label1->text(), QStringLiteral("Условие задачи:"));
  EXPECT_EQ(form->Label2->text(), QStringLiteral("Рабочая строка"));
  // Stacked from the top: tool bar, condition caption, condition, splitter, work string, table caption.
  const QPoint memoTop = form->Memo->mapTo(form.get(), QPoint(0, 0));
  const QPoint lentaTop = form->LentaPanel->mapTo(form.get(), QPoint(0, 0));
  // The memo sits 38 (TopPanel) + 27 (caption panel) below the tool bar's top, and the work string
  // panel sits 89 (memo) + 3 (splitter handle) below the memo.
  EXPECT_EQ(memoTop.y(), form->TopPanel->mapTo(form.get(), QPoint(0, 0)).y() + 38 + 27);
  EXPECT_EQ(lentaTop.y(), memoTop.y() + 89 + 3);

  // Fonts and colours.
  EXPECT_EQ(form->font().pixelSize(), 13);
  EXPECT_EQ(form->font().family(), QStringLiteral("MS Sans Serif"));
  EXPECT_EQ(form->WorkEdit->font().pixelSize(), 19);
  EXPECT_EQ(form->WorkEdit->font().family(), QStringLiteral("Courier New"));
  EXPECT_EQ(form->WorkEdit->palette().color(QPalette::Base), QColor(254, 254, 226));
  // Ten characters advance 110 pixels, i.e. 11 per character: the same 11-pixel step the ruler
  // tests use for ticks.
  EXPECT_NEAR(QFontMetricsF(form->WorkEdit->font()).horizontalAdvance(QStringLiteral("0000000000")), 110.0, 0.5);
  EXPECT_EQ(form->ProgrGrid->font().pixelSize(), 16);
  EXPECT_EQ(form->ProgrGrid->font().family(), QStringLiteral("Courier New"));

  // Hints.
  EXPECT_EQ(form->OpenBtn->toolTip(), QStringLiteral("Загрузить  программу (Ctrl+O)"));
  EXPECT_EQ(form->DownBtn->toolTip(), QStringLiteral("переместить вниз"));
  EXPECT_EQ(form->StopBtn->toolTip(), QStringLiteral("Остановить программу (Esc)"));
  EXPECT_EQ(form->ProtocolBtn->toolTip(), QStringLiteral("Открыть окно протокола (Ctrl+P)"));
  EXPECT_TRUE(form->RunBtn->autoRaise());
}

TEST_F(MainFormTest, MenusAndShortcuts) {
  QStringList menus;
  // Titles are read in menu bar order, so both the set and the order are checked.
  for (QAction* a : form->menuBar()->actions()) menus << a->text();
  // "Отладка" holds the teaching aids (debug_aids_test.cpp).
  EXPECT_EQ(menus, (QStringList{"Файл", "Выполнение", "Скорость", "Отладка", "Окна", "?"}));

  struct Item {
    const char* name;
    const char* caption;
    const char* shortcut;
  };
  const Item items[] = {
      {"NewMI", "Новый", "Ctrl+N"},
      {"OpenMI", "Открыть ...", "Ctrl+O"},
      {"SaveMI", "Сохранить", "Ctrl+S"},
      {"SaveAsMI", "Сохранить как ...", "Ctrl+Shift+S"},
      {"ImportMI", "Импорт программы", "Ctrl+F3"},
      {"ExportMI", "Экспорт программы", "Ctrl+F2"},
      {"TaskBookMI", "Задачник…", ""},
      {"ExitMI", "Выход", "Alt+F4"},
      {"RunMI", "Запуск", "F9"},
      {"StepMI", "Выполнить шаг", "F8"},
      {"PauseMI", "Пауза", "F10"},
      {"StopMI", "Остановить", "Esc"},
      {"VMaxMI", "Очень быстро", ""},
      {"VFastMI", "Быстро", ""},
      {"VMediumMI", "Средне", ""},
      {"VSlowMI", "Медленно", ""},
      {"VMinMI", "Очень медленно", ""},
      {"ProtocolMI", "Протокол замен", "Ctrl+P"},
      {"HelpMI", "Справка", "F1"},
      {"AboutMI", "О программе", "Ctrl+F1"},
  };
  for (const Item& i : items) {
    SCOPED_TRACE(i.name);
    auto* a = form->findChild<QAction*>(QString::fromLatin1(i.name));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(), QString::fromUtf8(i.caption));
    // An empty shortcut string gives an empty QKeySequence, so items listed with "" must have no
    // shortcut.
    EXPECT_EQ(a->shortcut(), QKeySequence(QString::fromLatin1(i.shortcut)));
  }
  // The file menu in order, with its separators and the hidden recent-file slots.
  QStringList order;
  // Hidden actions are tagged "(hidden)", so both order and visibility are checked; the separators
  // appear by their object names.
  for (QAction* a : form->FileMenu->actions())
    order << (a->objectName() + (a->isVisible() ? "" : "(hidden)"));
  EXPECT_EQ(order, (QStringList{"NewMI", "OpenMI", "SaveMI", "SaveAsMI", "N7", "ImportMI", "ExportMI", "N20",
                                "TaskBookMI", "N1(hidden)",
                                "FileMenu1(hidden)", "N21(hidden)", "N31(hidden)", "N41(hidden)", "N51(hidden)", "N2",
                                "ExitMI"}));
  EXPECT_TRUE(form->N7->isSeparator());
  EXPECT_TRUE(form->N20->isSeparator());
  EXPECT_TRUE(form->N2->isSeparator());
}

TEST_F(MainFormTest, SpeedsAreOneRadioGroup) {
  // Each speed item is paired with the run interval in ms that triggering it must set.
  const std::pair<QAction*, int> speeds[] = {{form->VMaxMI, 0},     {form->VFastMI, 100}, {form->VMediumMI, 500},
                                             {form->VSlowMI, 1000}, {form->VMinMI, 2000}};
  for (const auto& [item, interval] : speeds) {
    item->trigger();
    EXPECT_EQ(form->Runner().State().RunInterval, interval);
    // Only the item just triggered may be checked, which makes the five an exclusive group.
    for (const auto& [other, unused] : speeds) EXPECT_EQ(other->isChecked(), other == item);
  }
}

TEST_F(MainFormTest, ResizeKeepsTheRules) {
  for (const int width : {874, 1000, 600, 170, 100}) {
    SCOPED_TRACE(width);
    // resize() sets the client size, so the frame's extra width is subtracted to make the outer
    // width equal to `width`.
    form->resize(width - (form->frameGeometry().width() - form->width()), form->height());
    QApplication::processEvents();
    const int outer = form->frameGeometry().width();
    // The field is the outer width minus 164, clamped at 0: 874 gives 710, as in LayoutAsDesigned,
    // and 100 gives 0.
    EXPECT_EQ(form->WorkEdit->width(), std::max(0, outer - 164));
    // The ruler is 15 pixels wider than the field: 710 gives 725, the NumPB width in
    // LayoutAsDesigned.
    EXPECT_EQ(form->NumPB->width(), form->WorkEdit->width() + 15);
    EXPECT_EQ(form->RulerBitmap.size(), form->NumPB->size());
    int used = 0;
    for (int c = 0; c <= 3; ++c) used += form->ProgrGrid->ColWidth(c);
    // The comment column takes the grid width minus the other four columns (30 + 150 + 30 + 150 =
    // 360) and 25 more pixels, never below 0.
    EXPECT_EQ(form->ProgrGrid->ColWidth(4), std::max(0, form->ProgrGrid->width() - used - 25));
  }
  EXPECT_EQ(form->ProgrGrid->ColWidth(0), 30);
  EXPECT_EQ(form->ProgrGrid->ColWidth(1), 150);
  EXPECT_EQ(form->ProgrGrid->ColWidth(2), 30);
  EXPECT_EQ(form->ProgrGrid->ColWidth(3), 150);
}

// For a 712-pixel work string field the ruler is 727 wide: decade marks with
// numbers 10 .. 60 at x = 107 .. 657, ticks every 11 pixels.
TEST_F(MainFormTest, RulerMarksAndNumbers) {
  // An outer width of 876 gives 876 - 164 = 712 for the field.
  form->resize(876 - (form->frameGeometry().width() - form->width()), form->height());
  QApplication::processEvents();
  ASSERT_EQ(form->WorkEdit->width(), 712);
  // What the window shows of the ruler is the bitmap.
  const QImage shown = form->NumPB->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QImage& bmp = form->RulerBitmap;
  ASSERT_EQ(bmp.size(), QSize(727, 20));
  EXPECT_EQ(shown, bmp.convertToFormat(QImage::Format_RGB32));
  const int H = 20;
  const QColor navy(0, 0, 128);
  auto isNavy = [&](int x, int y) { return bmp.pixelColor(x, y) == navy; };
  // Number of navy pixels of column x in rows from..H-1.
  auto column = [&](int x, int from) {
    int n = 0;
    for (int y = from; y < H; ++y) n += isNavy(x, y);
    return n;
  };

  // Decade marks stand every 110 pixels (ten characters of 11), starting from -3: -3 + 110 = 107,
  // and so on up to 657 for number 60.
  const int decades[] = {107, 217, 327, 437, 547, 657};
  for (int k = 0; k < 6; ++k) {
    const int x = decades[k];
    SCOPED_TRACE(x);
    // A mark is two columns (x, x+1) by six rows at the bottom, with nothing directly above it and
    // nothing on either side in the bottom row.
    EXPECT_EQ(column(x, H - 6), 6);
    EXPECT_EQ(column(x + 1, H - 6), 6);
    EXPECT_FALSE(isNavy(x, H - 7));
    EXPECT_FALSE(isNavy(x - 1, H - 1));
    EXPECT_FALSE(isNavy(x + 2, H - 1));
    // The number, centred on x, above the marks.
    int left = 10000, right = -1;
    // Digits are found as bluish pixels (blue > 100, red < 100) rather than exact navy, so
    // smoothed glyph edges still count.
    for (int px = x - 20; px < x + 20; ++px)
      for (int y = 0; y < H - 7; ++y)
        if (bmp.pixelColor(px, y).blue() > 100 && bmp.pixelColor(px, y).red() < 100) {
          left = std::min(left, px);
          right = std::max(right, px);
        }
    ASSERT_LE(left, right) << "no number drawn";
    EXPECT_NEAR((left + right) / 2.0, x, 2.0);
    EXPECT_GE(right - left, 6);  // two digits
  }
  // Minor ticks: 2 pixels, the fifth 5 pixels, none between.
  for (int x = -3; x < 727; x += 110) {
    // Starting at each decade origin, ticks fall every 11 pixels: from -3 they are at 8, 19, ...,
    // with the fifth (52) 5 pixels tall. The column three pixels to the right must be empty.
    for (int i = 1; i <= 9 && x + 11 * i < 727; ++i) {
      const int tx = x + 11 * i;
      EXPECT_EQ(column(tx, 0), i == 5 ? 5 : 2) << "tick at " << tx;
      EXPECT_EQ(column(tx + 3, 0), 0);
    }
  }
  // No decade mark at x = -3 (number 0), and nothing beyond the last tick.
  EXPECT_EQ(column(0, 0), 0);
  // The last column, 726, lies past the last tick, so it holds no navy.
  EXPECT_EQ(column(726, 0), 0);
  // The ruler's background is the palette's Button colour.
  EXPECT_EQ(bmp.pixelColor(3, 3), form->palette().color(QPalette::Button));
}

// A work string longer than its field, scrolled sideways: the ruler's marks
// and ticks move with the characters they count, and the ruler on screen is
// the bitmap drawn for the scroll.
TEST_F(MainFormTest, RulerFollowsTheScrolledWorkString) {
  form->resize(876 - (form->frameGeometry().width() - form->width()), form->height());
  QApplication::processEvents();
  const int H = 20;
  // Where the decade marks (2 pixels wide, 6 high) stand.
  auto marks = [&] {
    // A mark start is navy in x and x+1 at row H-6, clear at H-7, and clear at x-1 in the bottom
    // row. Out-of-range x counts as clear, so a mark at column 0 is found.
    const QImage& bmp = form->RulerBitmap;
    auto navy = [&](int x, int y) { return x >= 0 && x < bmp.width() && bmp.pixelColor(x, y) == QColor(0, 0, 128); };
    std::vector<int> found;
    for (int x = 0; x + 1 < bmp.width(); ++x)
      if (navy(x, H - 6) && navy(x + 1, H - 6) && !navy(x, H - 7) && !navy(x - 1, H - 1)) found.push_back(x);
    return found;
  };
  // Scroll 0 moves the caret home so the text is unscrolled; scroll 1 leaves the caret at the end
  // of 400 characters, which forces a sideways scroll.
  for (int scroll : {0, 1}) {
    SCOPED_TRACE(scroll);
    form->WorkEdit->SetBytes(std::string(400, 'a'));  // the caret at its end
    if (scroll == 0) form->WorkEdit->home(false);
    QApplication::processEvents();
    // The test requires a positive scroll only in the scrolled case.
    const long long s = form->WorkEdit->ScrollPixels();
    EXPECT_EQ(s > 0, scroll == 1);
    std::vector<int> expected;
    // Every mark shifts left by the scroll: mark k sits at -3 + 110k - s, kept while inside the
    // bitmap. With s = 50, the marks are 57, 167, ...
    for (long long k = 1; -3 + 110 * k - s < form->RulerBitmap.width(); ++k)
      if (-3 + 110 * k - s >= 0) expected.push_back(static_cast<int>(-3 + 110 * k - s));
    EXPECT_EQ(marks(), expected);
    const QImage shown = form->NumPB->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown, form->RulerBitmap.convertToFormat(QImage::Format_RGB32));
  }
}

TEST_F(MainFormTest, StoreAndRestore) {
  EXPECT_FALSE(form->RestoreBtn->isEnabled());
  // Store copies the work string to StoredWorkString and enables Restore without marking the
  // document modified.
  QTest::mouseClick(form->StoreBtn, Qt::LeftButton);
  EXPECT_TRUE(form->RestoreBtn->isEnabled());
  EXPECT_EQ(form->StoredWorkString, "1011");
  EXPECT_FALSE(form->Document().Modified());

  form->WorkEdit->setFocus();
  form->WorkEdit->selectAll();
  // selectAll first, so the typed text replaces "1011" instead of being inserted into it.
  Type(form->WorkEdit, QStringLiteral("Абв"));
  EXPECT_EQ(form->WorkText(), Cp("Абв"));
  // Cleared so that the modification made by Restore itself can be seen.
  form->Document().ClearModified();

  QTest::mouseClick(form->RestoreBtn, Qt::LeftButton);
  EXPECT_EQ(form->WorkEdit->text(), QStringLiteral("1011"));
  EXPECT_EQ(form->WorkText(), "1011");
  // Restoring counts as an edit; Restore stays enabled, so the stored string can be brought back
  // again.
  EXPECT_TRUE(form->Document().Modified());
  EXPECT_TRUE(form->RestoreBtn->isEnabled());
}

TEST_F(MainFormTest, UserEditsMarkTheTaskModified) {
  EXPECT_TRUE(form->PauseMI->isEnabled());
  // A keystroke in the condition memo is enough to mark the task modified.
  QTest::keyClicks(form->Memo, QStringLiteral("x"));
  EXPECT_TRUE(form->Document().Modified());
  // SetTaskModified stops (nothing is running): the Pause item goes.
  EXPECT_FALSE(form->PauseMI->isEnabled());
  form->Document().ClearModified();
  // The caret is at the end, so the typed "0" is appended: "1011" becomes "10110".
  QTest::keyClicks(form->WorkEdit, QStringLiteral("0"));
  EXPECT_TRUE(form->Document().Modified());
  EXPECT_EQ(form->WorkText(), "10110");
}

TEST_F(MainFormTest, CaptionNamesTheFile) {
  // A non-ASCII path goes through the caption unchanged.
  form->Document().SetFileName("/tmp/задача.nma");
  form->UpdateCaption();
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Нормальный алгорифм Дивере: /tmp/задача.nma"));
  // UpdateCaption also records the name in LastFileName.
  EXPECT_EQ(form->LastFileName, std::filesystem::path("/tmp/задача.nma"));
  form->Document().SetFileName({});
  form->UpdateCaption();
  // With no file name the caption reads differently from the start title checked in StartState.
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Нормальный алгорифм Дивере"));
}

// Characters outside CP1251 are refused where they are typed or pasted, and
// the user is told which one.
TEST_F(MainFormTest, RefusesCharactersOutsideCp1251) {
  form->WorkEdit->setFocus();
  // The refused character leaves the text and the modified flag as they were; LastRefusal names
  // both the character and its code point.
  Type(form->WorkEdit, QStringLiteral("中"));
  EXPECT_EQ(form->WorkEdit->text(), QStringLiteral("1011"));
  EXPECT_TRUE(form->LastRefusal().contains(QStringLiteral("中")));
  EXPECT_TRUE(form->LastRefusal().contains(QStringLiteral("U+4E2D")));
  EXPECT_FALSE(form->Document().Modified());

  QGuiApplication::clipboard()->setText(QStringLiteral("ab✓c"));
  // One refused character rejects the whole paste: "ab" and "c" do not go in either.
  form->WorkEdit->paste();
  EXPECT_EQ(form->WorkEdit->text(), QStringLiteral("1011"));
  EXPECT_TRUE(form->LastRefusal().contains(QStringLiteral("✓")));

  form->Memo->setFocus();
  // "Ж" is accepted, and the CJK character and the emoji (a surrogate pair in UTF-16) are refused.
  Type(form->Memo, QStringLiteral("Ж中😀"));
  EXPECT_EQ(form->Memo->toPlainText(), QStringLiteral("Ж"));
  // The clipboard still holds "ab✓c", which the memo refuses just as the work string did.
  form->Memo->paste();
  EXPECT_EQ(form->Memo->toPlainText(), QStringLiteral("Ж"));
  EXPECT_TRUE(form->LastRefusal().contains(QStringLiteral("✓")));

  // What CP1251 holds goes in: the euro sign and the Cyrillic letters.
  QGuiApplication::clipboard()->setText(QStringLiteral("€ё"));
  // The euro sign and ё both exist in CP1251, so this paste is accepted.
  form->Memo->paste();
  EXPECT_EQ(form->Memo->toPlainText(), QStringLiteral("Ж€ё"));
}

// The QTemporaryDir member gives each test its own directory, removed with the fixture.
class TaskFileTest : public MainFormTest {
 protected:
  QTemporaryDir dir;
  // The name goes through QString so that Cyrillic file names form a correct path.
  std::filesystem::path Path(const char* name) { return QStringToPath(dir.filePath(QString::fromUtf8(name))); }
};

TEST_F(TaskFileTest, OpensATaskAtOnce) {
  Task task;
  // The condition uses CRLF, and the memo shows it with a plain line break (see below).
  task.Condition = Cp("Удвоить\r\nслово");
  task.WorkString = Cp("абв");
  task.Rows = {{"a", "b", Cp("коммент")}, {"b", ".c", ""}};
  const auto path = Path("задача.nma");
  SaveTask(path, task);
  // The rows are compared with what LoadTask reads back, not with the Task as written.
  const LoadedTask expected = LoadTask(path);

  // On success OpenTaskFile returns true and shows no message.
  ASSERT_TRUE(form->OpenTaskFile(path));
  EXPECT_TRUE(dialogs.Messages.empty());
  EXPECT_EQ(form->Memo->toPlainText(), QStringLiteral("Удвоить\nслово"));
  EXPECT_EQ(form->WorkText(), Cp("абв"));
  EXPECT_EQ(form->WorkEdit->text(), QStringLiteral("абв"));
  EXPECT_EQ(form->ProgrGrid->Model().Rows(), expected.Rows);
  // One more grid row than loaded rows: the fixed caption row.
  EXPECT_EQ(form->ProgrGrid->RowCount(), static_cast<int>(expected.Rows.size()) + 1);
  // Opening also stores the loaded work string, which enables Restore.
  EXPECT_EQ(form->StoredWorkString, Cp("абв"));
  EXPECT_TRUE(form->RestoreBtn->isEnabled());
  EXPECT_FALSE(form->Document().Modified());
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Нормальный алгорифм Дивере: ") + PathToQString(path));
}

TEST_F(TaskFileTest, AFileThatCannotBeLoadedChangesNothing) {
  const auto path = Path("broken.nma");
  {
    std::ofstream out(path, std::ios::binary);
    // A few bytes that LoadTask must fail on.
    out << "\x05\x00\x00\x00xy";
  }
  // A malformed file and a missing one both give false and a single Error message with only OK,
  // naming the path.
  for (const auto& p : {path, Path("missing.nma")}) {
    dialogs.Messages.clear();
    EXPECT_FALSE(form->OpenTaskFile(p));
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_EQ(dialogs.Messages[0].Kind, MessageKind::Error);
    EXPECT_EQ(dialogs.Messages[0].Buttons, MessageButtons::Ok);
    EXPECT_EQ(dialogs.Messages[0].Text, "Не удалось загрузить файл '" + PathToQString(p).toStdString() + "'");
  }
  // After both failures the form still holds its start state.
  EXPECT_EQ(form->WorkEdit->text(), QStringLiteral("1011"));
  EXPECT_EQ(form->ProgrGrid->RowCount(), 11);
  EXPECT_FALSE(form->RestoreBtn->isEnabled());
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Нормальные алгорифмы Дивере"));
}

TEST_F(TaskFileTest, TheExampleOfTheLaunchCommandLoads) {
  // DIVERE_EXAMPLES is joined to the file name as a string literal.
  ASSERT_TRUE(form->OpenTaskFile(DIVERE_EXAMPLES "/binary-increment.nma"));
  EXPECT_TRUE(dialogs.Messages.empty());
}

// Leaves a picture of the window with a task and its next row for a look.
TEST_F(MainFormTest, RenderToPng) {
  ASSERT_TRUE(form->OpenTaskFile(DIVERE_EXAMPLES "/binary-increment.nma"));
  form->ProgrGrid->setFocus();
  // F8 is the step key (StepMI); one step must highlight a substitution row, so the row is 1 or
  // above.
  QTest::keyClick(form->ProgrGrid, Qt::Key_F8);
  EXPECT_GE(form->Runner().State().HighlightedRow, 1);
  // The picture goes to the system temp directory; a failed save fails the test.
  EXPECT_TRUE(form->grab().save(QDir::temp().filePath("divere_main.png")));
}

}  // namespace divere
