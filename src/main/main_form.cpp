#include "main/main_form.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

#include "engine/substitution.h"
#include "main/check_set_win.h"
#include "main/cp1251_input.h"
#include "main/pictures.h"
#include "main/program_grid.h"
#include "platform/dialogs.h"
#include "platform/qt_dialogs.h"
#include "platform/qt_text.h"
#include "platform/window_place.h"

namespace divere {

namespace {

constexpr int kFormWidth = 874;
constexpr int kFormHeight = 640;

QFont PixelFont(const QString& family, int pixels, bool bold = false) {
  QFont f(family);
  f.setPixelSize(pixels);
  f.setBold(bold);
  return f;
}

// A small picture for a row button, drawn in code: a row with a plus sign
// above or below it, a row with a cross.
QIcon RowIcon(int kind) {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  const QColor navy(0, 0, 128);
  auto row = [&](int y) {
    p.fillRect(QRect(1, y, 14, 5), Qt::white);
    p.setPen(Qt::black);
    p.drawRect(QRect(1, y, 13, 4));
  };
  auto plus = [&](int cy) {
    p.fillRect(QRect(6, cy - 1, 5, 2), navy);
    p.fillRect(QRect(7, cy - 3, 2, 6), navy);
  };
  switch (kind) {
    case 0:  // insert above
      plus(4);
      row(9);
      break;
    case 1:  // insert below
      row(2);
      plus(12);
      break;
    default: {  // delete
      row(6);
      QPen pen(QColor(192, 0, 0), 2);
      p.setPen(pen);
      p.drawLine(4, 3, 12, 13);
      p.drawLine(12, 3, 4, 13);
      break;
    }
  }
  return QIcon(pm);
}

QToolButton* SpeedButton(QWidget* parent, const char* name, const QString& hint, const QIcon& icon, int x, int y,
                         int w = 25, int h = 25) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setAutoRaise(true);
  b->setToolTip(hint);
  b->setIcon(icon);
  b->setIconSize(QSize(16, 16));
  b->setGeometry(x, y, w, h);
  b->setFocusPolicy(Qt::NoFocus);
  return b;
}

QWidget* Panel(QWidget* parent, const char* name) {
  auto* w = new QWidget(parent);
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

}  // namespace

void PaintBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (OnPaint) OnPaint(p);
}

TMainForm::TMainForm(Dialogs& dialogs, QWidget* parent)
    : QMainWindow(parent), zqFileMan1(dialogs), dialogs_(dialogs), runner_(*this) {
  setObjectName(QStringLiteral("MainForm"));
  setWindowTitle(QStringLiteral("Нормальные алгорифмы Дивере"));
  setFont(PixelFont(QStringLiteral("MS Sans Serif"), 13));
  CreateControls();
  CreateMenus();
  FormCreate();
  resize(kFormWidth, kFormHeight);
  // The designed size includes the window frame, centred on the screen.
  PlaceWindow(this, WindowDesign{QSize(kFormWidth, kFormHeight), std::nullopt, false});
  sincePass_.start();
}

TMainForm::~TMainForm() {
  // The recent files list writes itself back while the menu it reads is alive.
  FileHistory.reset();
  // The child widgets outlive this part of the window: an editor still open
  // in the table reports its closing while it is destroyed, and nothing of
  // the window may be called by then.
  ProgrGrid->OnDrawCell = nullptr;
  ProgrGrid->OnSelectCell = nullptr;
  ProgrGrid->OnSetEditText = nullptr;
  ProgrGrid->OnCellsCleared = nullptr;
  ProgrGrid->OnKeyDown = nullptr;
  ProgrGrid->OnRefusedCharacter = nullptr;
  ProgrGrid->EscapeIsShortcut = nullptr;
  ProgrGrid->OnResize = nullptr;
  ProgrGrid->OnFixedCellClick = nullptr;
  ProgrGrid->OnFixedCellHint = nullptr;
  Memo->OnRefusedCharacter = nullptr;
  WorkEdit->OnRefusedCharacter = nullptr;
  RunTimer->stop();
}

void TMainForm::CreateControls() {
  auto* central = new QWidget(this);
  central->setObjectName(QStringLiteral("ClientArea"));
  setCentralWidget(central);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  QStyle* st = style();

  // Tool bar panel.
  auto* top = new QFrame(central);
  TopPanel = top;
  top->setObjectName(QStringLiteral("TopPanel"));
  top->setFrameStyle(QFrame::Panel | QFrame::Raised);
  top->setFixedHeight(38);
  column->addWidget(top);
  NewBtn = SpeedButton(top, "NewBtn", QStringLiteral("Новая программа (Ctrl+N)"), st->standardIcon(QStyle::SP_FileIcon), 7, 6);
  OpenBtn = SpeedButton(top, "OpenBtn", QStringLiteral("Загрузить  программу (Ctrl+O)"),
                        st->standardIcon(QStyle::SP_DialogOpenButton), 33, 6);
  SaveBtn = SpeedButton(top, "SaveBtn", QStringLiteral("Сохранить программу (Ctrl+S)"),
                        st->standardIcon(QStyle::SP_DialogSaveButton), 59, 6);
  StoreBtn = SpeedButton(top, "StoreBtn", QStringLiteral("Сохранить строку"), st->standardIcon(QStyle::SP_ArrowDown), 91, 6);
  RestoreBtn = SpeedButton(top, "RestoreBtn", QStringLiteral("Восстановить строку"),
                           st->standardIcon(QStyle::SP_BrowserReload), 117, 6);
  RestoreBtn->setEnabled(false);
  RunBtn = SpeedButton(top, "RunBtn", QStringLiteral("Запуск программы (F9)"), st->standardIcon(QStyle::SP_MediaPlay), 171, 6);
  PauseBtn = SpeedButton(top, "PauseBtn", QStringLiteral("Пауза (F10)"), st->standardIcon(QStyle::SP_MediaPause), 197, 6);
  PauseBtn->setEnabled(false);
  StepBtn = SpeedButton(top, "StepBtn", QStringLiteral("Выполнить шаг (F8)"),
                        st->standardIcon(QStyle::SP_MediaSkipForward), 223, 6);
  StopBtn = SpeedButton(top, "StopBtn", QStringLiteral("Остановить программу (Esc)"),
                        st->standardIcon(QStyle::SP_MediaStop), 284, 6);
  StopBtn->hide();

  // "Условие задачи:"
  Panel1 = Panel(central, "Panel1");
  Panel1->setFixedHeight(27);
  Label1 = new QLabel(QStringLiteral("Условие задачи:"), Panel1);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->move(7, 5);
  column->addWidget(Panel1);

  // The condition field and Panel2 share a splitter, so the field's height can change.
  Splitter1 = new QSplitter(Qt::Vertical, central);
  Splitter1->setObjectName(QStringLiteral("Splitter1"));
  Splitter1->setHandleWidth(3);
  Splitter1->setChildrenCollapsible(false);
  column->addWidget(Splitter1, 1);

  Memo = new Cp1251PlainTextEdit(Splitter1);
  Memo->setObjectName(QStringLiteral("Memo"));
  Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo->setMinimumHeight(0);
  Memo->OnRefusedCharacter = [this](const QString& ch) { RefuseCharacter(Memo, ch); };
  connect(Memo, &QPlainTextEdit::textChanged, this, [this] { MemoChange(); });

  Panel2 = Panel(Splitter1, "Panel2");
  auto* p2 = new QVBoxLayout(Panel2);
  p2->setContentsMargins(0, 0, 0, 0);
  p2->setSpacing(0);
  Splitter1->addWidget(Memo);
  Splitter1->addWidget(Panel2);
  Splitter1->setStretchFactor(0, 0);
  Splitter1->setStretchFactor(1, 1);
  Splitter1->setSizes({89, 10000});

  // The work string with its ruler.
  LentaPanel = Panel(Panel2, "LentaPanel");
  LentaPanel->setFixedHeight(65);
  LentaPanel->installEventFilter(this);
  p2->addWidget(LentaPanel);
  Label2 = new QLabel(QStringLiteral("Рабочая строка"), LentaPanel);
  Label2->setObjectName(QStringLiteral("Label2"));
  Label2->move(4, 29);
  NumPB = new PaintBox(LentaPanel);
  NumPB->setObjectName(QStringLiteral("NumPB"));
  NumPB->setGeometry(117, 5, 100, 20);
  NumPB->OnPaint = [this](QPainter& p) { NumPBPaint(p); };
  WorkEdit = new TWorkEdit(work_, LentaPanel);
  WorkEdit->setObjectName(QStringLiteral("WorkEdit"));
  WorkEdit->setGeometry(117, 25, 100, 29);
  {
    // One character of the work string is 11 pixels wide, as the ruler counts.
    QFont font = PixelFont(QStringLiteral("Courier New"), 19);
    const qreal advance = QFontMetricsF(font).horizontalAdvance(QLatin1Char('0'));
    if (advance > 0 && advance != 11) font.setLetterSpacing(QFont::AbsoluteSpacing, 11 - advance);
    WorkEdit->setFont(font);
  }
  {
    QPalette pal = WorkEdit->palette();
    pal.setColor(QPalette::Base, QColor(254, 254, 226));
    WorkEdit->setPalette(pal);
  }
  WorkEdit->OnRefusedCharacter = [this](const QString& ch) { RefuseCharacter(WorkEdit, ch); };
  connect(WorkEdit, &TWorkEdit::textChanged, this, [this] { WorkEditChange(); });
  connect(WorkEdit, &TWorkEdit::scrolled, this, [this] { RedrawRuler(); });
  Panel5 = Panel(LentaPanel, "Panel5");
  ProtocolBtn = SpeedButton(Panel5, "ProtocolBtn", QStringLiteral("Открыть окно протокола (Ctrl+P)"),
                            st->standardIcon(QStyle::SP_FileDialogDetailedView), 3, 25, 25, 27);

  auto* p3 = new QLabel(QStringLiteral("    Система подстановок:"), Panel2);
  Panel3 = p3;
  p3->setObjectName(QStringLiteral("Panel3"));
  p3->setFrameStyle(QFrame::Panel | QFrame::Raised);
  p3->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  p3->setFixedHeight(25);
  p2->addWidget(p3);

  auto* rowArea = new QWidget(Panel2);
  auto* rows = new QHBoxLayout(rowArea);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  p2->addWidget(rowArea, 1);
  Panel4 = Panel(rowArea, "Panel4");
  Panel4->setFixedWidth(35);
  rows->addWidget(Panel4);
  InsUpBtn = SpeedButton(Panel4, "InsUpBtn", QStringLiteral("Вставить строку выше (Ctrl+Shift+Tab)"), RowIcon(0), 4, 27, 25, 27);
  InsDownBtn = SpeedButton(Panel4, "InsDownBtn", QStringLiteral("Вставить строку ниже (Ctrl+Tab)"), RowIcon(1), 4, 54);
  DelLineBtn = SpeedButton(Panel4, "DelLineBtn", QStringLiteral("Удалить строку (Ctrl+Del)"), RowIcon(2), 4, 79);
  UpBtn = SpeedButton(Panel4, "UpBtn", QStringLiteral("Переместить вверх"), st->standardIcon(QStyle::SP_ArrowUp), 4, 104);
  DownBtn = SpeedButton(Panel4, "DownBtn", QStringLiteral("переместить вниз"), st->standardIcon(QStyle::SP_ArrowDown), 4, 129);
  UpBtn->setEnabled(false);
  DownBtn->setEnabled(false);

  ProgrGrid = new TProgrGrid(rowArea);
  ProgrGrid->setObjectName(QStringLiteral("ProgrGrid"));
  rows->addWidget(ProgrGrid, 1);

  StatusLine = new QLabel(Panel2);
  StatusLine->setObjectName(QStringLiteral("StatusLine"));
  StatusLine->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  StatusLine->setFixedHeight(21);
  StatusLine->setContentsMargins(4, 0, 4, 0);
  StatusLine->setTextFormat(Qt::PlainText);
  StatusLine->hide();
  p2->addWidget(StatusLine);

  RunTimer = new QTimer(this);
  RunTimer->setObjectName(QStringLiteral("RunTimer"));
  RunTimer->setSingleShot(true);
  RunTimer->setTimerType(Qt::PreciseTimer);
  connect(RunTimer, &QTimer::timeout, this, [this] { RunTimerTimer(); });

  // Buttons carry the handlers of their menu items.
  connect(NewBtn, &QToolButton::clicked, this, [this] { NewBtnClick(); });
  connect(OpenBtn, &QToolButton::clicked, this, [this] { OpenBtnClick(); });
  connect(SaveBtn, &QToolButton::clicked, this, [this] { SaveBtnClick(); });
  connect(StoreBtn, &QToolButton::clicked, this, [this] { StoreBtnClick(); });
  connect(RestoreBtn, &QToolButton::clicked, this, [this] { RestoreBtnClick(); });
  connect(RunBtn, &QToolButton::clicked, this, [this] { RunBtnClick(); });
  connect(PauseBtn, &QToolButton::clicked, this, [this] { PauseBtnClick(); });
  connect(StepBtn, &QToolButton::clicked, this, [this] { StepBtnClick(); });
  connect(StopBtn, &QToolButton::clicked, this, [this] { StopBtnClick(); });
  connect(ProtocolBtn, &QToolButton::clicked, this, [this] { ProtocolBtnClick(); });
  connect(InsUpBtn, &QToolButton::clicked, this, [this] { InsUpBtnClick(); });
  connect(InsDownBtn, &QToolButton::clicked, this, [this] { InsDownBtnClick(); });
  connect(DelLineBtn, &QToolButton::clicked, this, [this] { DelLineBtnClick(); });
  connect(UpBtn, &QToolButton::clicked, this, [this] { UpBtnClick(); });
  connect(DownBtn, &QToolButton::clicked, this, [this] { DownBtnClick(); });

  // The table's events.
  ProgrGrid->setFont(PixelFont(QStringLiteral("Courier New"), 16));
  ProgrGrid->OnDrawCell = [this](QPainter& p, int c, int r, const QRect& rect, bool fixed) {
    ProgrGridDrawCell(p, c, r, rect, fixed);
  };
  ProgrGrid->OnSelectCell = [this](int c, int r) { return ProgrGridSelectCell(c, r); };
  ProgrGrid->OnSetEditText = [this](int c, int r, const std::string& v) { ProgrGridSetEditText(c, r, v); };
  // Delete empties the selected cells: one change of the task, as a typed edit is.
  ProgrGrid->OnCellsCleared = [this] {
    runner_.UnhighlightRow();
    SetTaskModified();
  };
  ProgrGrid->OnKeyDown = [this](int key, Qt::KeyboardModifiers m) { ProgrGridKeyDown(key, m); };
  ProgrGrid->OnRefusedCharacter = [this](const QString& ch) {
    RefuseCharacter(ProgrGrid->Editor() ? static_cast<QWidget*>(ProgrGrid->Editor()) : ProgrGrid, ch);
  };
  ProgrGrid->EscapeIsShortcut = [this] { return StopMI->isEnabled(); };
  ProgrGrid->OnResize = [this] { UpdateLastColumnWidth(); };
  ProgrGrid->OnFixedCellClick = [this](int row) { ProgrGridFixedCellClick(row); };
  ProgrGrid->OnFixedCellHint = [this](int row) { return ProgrGridFixedCellHint(row); };
  // Which rows can never fire follows every change of the table.
  ProgramModel* model = &ProgrGrid->Model();
  connect(model, &QAbstractItemModel::dataChanged, ProgrGrid, &TProgrGrid::RepaintNumbers);
  connect(model, &QAbstractItemModel::rowsInserted, ProgrGrid, &TProgrGrid::RepaintNumbers);
  connect(model, &QAbstractItemModel::rowsRemoved, ProgrGrid, &TProgrGrid::RepaintNumbers);
  // An edit of the table while a row is highlighted: its mark in the work
  // string may no longer stand where the pattern does.
  connect(model, &QAbstractItemModel::modelReset, this, [this] { UpdateWorkMark(); });
  connect(model, &QAbstractItemModel::dataChanged, this, [this] { UpdateWorkMark(); });
  connect(model, &QAbstractItemModel::rowsInserted, this, [this] { UpdateWorkMark(); });
  connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { UpdateWorkMark(); });
}

void TMainForm::CreateMenus() {
  QMenuBar* bar = menuBar();
  bar->setObjectName(QStringLiteral("MainMenu1"));
  auto item = [this](QMenu* menu, const char* name, const QString& caption, const QKeySequence& key,
                     void (TMainForm::*handler)()) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    if (!key.isEmpty()) a->setShortcut(key);
    if (handler) connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    return a;
  };
  auto separator = [](QMenu* menu, const char* name) {
    QAction* a = menu->addSeparator();
    a->setObjectName(QString::fromLatin1(name));
    return a;
  };

  FileMenu = bar->addMenu(QStringLiteral("Файл"));
  FileMenu->setObjectName(QStringLiteral("FileMenu"));
  NewMI = item(FileMenu, "NewMI", QStringLiteral("Новый"), QKeySequence(Qt::CTRL | Qt::Key_N), &TMainForm::NewBtnClick);
  OpenMI = item(FileMenu, "OpenMI", QStringLiteral("Открыть ..."), QKeySequence(Qt::CTRL | Qt::Key_O), &TMainForm::OpenBtnClick);
  SaveMI = item(FileMenu, "SaveMI", QStringLiteral("Сохранить"), QKeySequence(Qt::CTRL | Qt::Key_S), &TMainForm::SaveBtnClick);
  SaveAsMI = item(FileMenu, "SaveAsMI", QStringLiteral("Сохранить как ..."), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
                  &TMainForm::SaveAsMIClick);
  N7 = separator(FileMenu, "N7");
  ImportMI = item(FileMenu, "ImportMI", QStringLiteral("Импорт программы"), QKeySequence(Qt::CTRL | Qt::Key_F3),
                  &TMainForm::ImportMIClick);
  ExportMI = item(FileMenu, "ExportMI", QStringLiteral("Экспорт программы"), QKeySequence(Qt::CTRL | Qt::Key_F2),
                  &TMainForm::ExportMIClick);
  N20 = separator(FileMenu, "N20");
  TaskBookMI = item(FileMenu, "TaskBookMI", QStringLiteral("Задачник…"), {}, &TMainForm::TaskBookMIClick);
  N1 = separator(FileMenu, "N1");
  N1->setVisible(false);
  FileMenu1 = item(FileMenu, "FileMenu1", QStringLiteral("1"), {}, nullptr);
  N21 = item(FileMenu, "N21", QStringLiteral("2"), {}, nullptr);
  N31 = item(FileMenu, "N31", QStringLiteral("3"), {}, nullptr);
  N41 = item(FileMenu, "N41", QStringLiteral("4"), {}, nullptr);
  N51 = item(FileMenu, "N51", QStringLiteral("5"), {}, nullptr);
  for (QAction* a : {FileMenu1, N21, N31, N41, N51}) a->setVisible(false);
  N2 = separator(FileMenu, "N2");
  ExitMI = item(FileMenu, "ExitMI", QStringLiteral("Выход"), QKeySequence(Qt::ALT | Qt::Key_F4), &TMainForm::ExitMIClick);

  N4 = bar->addMenu(QStringLiteral("Выполнение"));
  N4->setObjectName(QStringLiteral("N4"));
  RunMI = item(N4, "RunMI", QStringLiteral("Запуск"), QKeySequence(Qt::Key_F9), &TMainForm::RunBtnClick);
  StepMI = item(N4, "StepMI", QStringLiteral("Выполнить шаг"), QKeySequence(Qt::Key_F8), &TMainForm::StepBtnClick);
  PauseMI = item(N4, "PauseMI", QStringLiteral("Пауза"), QKeySequence(Qt::Key_F10), &TMainForm::PauseBtnClick);
  StopMI = item(N4, "StopMI", QStringLiteral("Остановить"), QKeySequence(Qt::Key_Escape), &TMainForm::StopBtnClick);
  StopMI->setEnabled(false);

  N9 = bar->addMenu(QStringLiteral("Скорость"));
  N9->setObjectName(QStringLiteral("N9"));
  SpeedGroup = new QActionGroup(this);
  SpeedGroup->setExclusive(true);
  auto speed = [this](const char* name, const QString& caption, int interval) {
    QAction* a = N9->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    a->setCheckable(true);
    a->setData(interval);
    SpeedGroup->addAction(a);
    connect(a, &QAction::triggered, this, [this, a] { VMinMIClick(a); });
    return a;
  };
  VMaxMI = speed("VMaxMI", QStringLiteral("Очень быстро"), 0);
  VFastMI = speed("VFastMI", QStringLiteral("Быстро"), 100);
  VMediumMI = speed("VMediumMI", QStringLiteral("Средне"), 500);
  VSlowMI = speed("VSlowMI", QStringLiteral("Медленно"), 1000);
  VMinMI = speed("VMinMI", QStringLiteral("Очень медленно"), 2000);
  VMediumMI->setChecked(true);

  CreateDebugMenu();

  N3 = bar->addMenu(QStringLiteral("Окна"));
  N3->setObjectName(QStringLiteral("N3"));
  ProtocolMI = item(N3, "ProtocolMI", QStringLiteral("Протокол замен"), QKeySequence(Qt::CTRL | Qt::Key_P),
                    &TMainForm::ProtocolBtnClick);
  // Checked while the protocol window is shown; the handler sets it.
  ProtocolMI->setCheckable(true);
  StatusLineMI = item(N3, "StatusLineMI", QStringLiteral("Строка состояния"), {}, &TMainForm::StatusLineMIClick);
  StatusLineMI->setCheckable(true);

  N5 = bar->addMenu(QStringLiteral("?"));
  N5->setObjectName(QStringLiteral("N5"));
  HelpMI = item(N5, "HelpMI", QStringLiteral("Справка"), QKeySequence(Qt::Key_F1), &TMainForm::HelpMIClick);
  AboutMI = item(N5, "AboutMI", QStringLiteral("О программе"), QKeySequence(Qt::CTRL | Qt::Key_F1), &TMainForm::AboutMIClick);
}

void TMainForm::FormCreate() {
  // The arrow images; drawn with their white background left out.
  ArrowBitmap = ArrowImage(false);
  GrayArrowBitmap = ArrowImage(true);
  arrow_ = TransparentArrow(ArrowBitmap);
  grayArrow_ = TransparentArrow(GrayArrowBitmap);

  // StopBtn shares RunBtn's place.
  StopBtn->move(RunBtn->pos());
  runner_.SetRunInterval(500);
  runner_.SetStepHistory(false);  // the record of the run is the only one
  // The options of the menus as the user left them; at the first start the
  // loop check and the marks in the work string are on, the status line hidden.
  LoopCheckMI->setChecked(ReadOption("LoopCheck").value_or(true));
  runner_.SetLoopDetection(LoopCheckMI->isChecked());
  ShowMatchMI->setChecked(ReadOption("ShowMatch").value_or(true));
  StatusLineMI->setChecked(ReadOption("StatusLine").value_or(false));
  StatusLine->setVisible(StatusLineMI->isChecked());

  // The table: 10 empty substitution rows, captions, column widths.
  ProgrGrid->Model().SetRows(TableRows(10));
  ProgrGrid->SetColWidth(0, 30);
  ProgrGrid->SetColWidth(1, 150);
  ProgrGrid->SetColWidth(2, 30);
  ProgrGrid->SetColWidth(3, 150);
  UpdateLastColumnWidth();
  ProgrGrid->SetCurrentCell(4, 1);
  CurrentRow = ProgrGrid->Row();

  // The work string.
  SetWorkEditText("1011");
  ControlsChanged(runner_.Controls());
  FileFormCreate();
}

void TMainForm::SetWorkEditText(const std::string& text) {
  work_.assign(text);
  work_.shrink();  // a runaway's word of many megabytes gives its memory back
  ++workRevision_;
  WorkEdit->SetMarks(std::nullopt, std::nullopt);
  WorkEdit->TextReplaced();
  workShown_ = true;
}

// ---------------------------------------------------------------- layout

void TMainForm::UpdateLastColumnWidth() {
  int used = 0;
  for (int c = 0; c <= 3; ++c) used += ProgrGrid->ColWidth(c);
  ProgrGrid->SetColWidth(4, std::max(0, ProgrGrid->width() - used - 25));
}

void TMainForm::FormResize() {
  const int outer = std::max(frameGeometry().width(), width());
  const int w = std::max(0, outer - 164);
  WorkEdit->resize(w, WorkEdit->height());
  NumPB->resize(w + 15, NumPB->height());
  RulerBitmap = QImage(NumPB->size(), QImage::Format_RGB32);
  RedrawRuler();
  UpdateLastColumnWidth();
}

// The ruler counts the characters of the work string: when a long string is
// scrolled sideways, its marks and numbers move with the characters.
void TMainForm::RedrawRuler() {
  PaintRuler(RulerBitmap, palette().color(QPalette::Button), WorkEdit->ScrollPixels());
  NumPB->update();
}

void TMainForm::NumPBPaint(QPainter& painter) { painter.drawImage(0, 0, RulerBitmap); }

void TMainForm::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  FormResize();
}

bool TMainForm::eventFilter(QObject* object, QEvent* event) {
  if (object == LentaPanel && event->type() == QEvent::Resize) {
    // Panel5 is aligned to the right edge.
    Panel5->setGeometry(LentaPanel->width() - 33, 0, 33, LentaPanel->height());
  }
  return QMainWindow::eventFilter(object, event);
}

// ---------------------------------------------------------------- edits

void TMainForm::MemoChange() { SetTaskModified(); }

void TMainForm::WorkEditChange() {
  ++workRevision_;
  workShown_ = true;  // the field edits work_ itself
  SetTaskModified();
  UpdateWorkMark();  // the marks stood for the word before the edit
}

void TMainForm::SetTaskModified() {
  // While a row is highlighted (a step sequence, a pause, a paced run's
  // wait) an edit stops nothing, but it is still a change of the task.
  if (runner_.State().HighlightedRow < 1) runner_.StopRun();
  zqFileMan1.MarkModified();
  UpdateDebugCommands();  // an edit ends the step history
}

void TMainForm::RefuseCharacter(QWidget* field, const QString& character) {
  lastRefusal_ = RefusedCharacterMessage(character);
  if (field && field->isVisible())
    QToolTip::showText(field->mapToGlobal(QPoint(0, field->height())), lastRefusal_, field);
  QApplication::beep();
}

void TMainForm::StoreBtnClick() {
  FlushRunView();
  StoredWorkString = work_.str();
  RestoreBtn->setEnabled(true);
}

void TMainForm::RestoreBtnClick() {
  FlushRunView();
  WorkEdit->SetBytes(StoredWorkString);
}

void TMainForm::UpdateCaption() {
  CaptionFileName = zqFileMan1.FileName();
  LastFileName = CaptionFileName;
  if (CaptionFileName.empty())
    setWindowTitle(QStringLiteral("Нормальный алгорифм Дивере"));
  else
    setWindowTitle(QStringLiteral("Нормальный алгорифм Дивере: ") + PathToQString(CaptionFileName));
}

void TMainForm::SetProtocolWin(TProtocolWin* win) {
  ProtocolWin = win;
  if (!win) return;
  // Closed with its own close box, the window is hidden: the menu says so.
  win->OnClose = [this] { ProtocolMI->setChecked(false); };
  win->OnGoToStep = [this](std::uint64_t step) { GoToStep(step); };
  win->SetDialogs(&dialogs_);
  ProtocolMI->setChecked(win->isVisible());
}

void TMainForm::ProtocolBtnClick() {
  if (!ProtocolWin) return;
  if (ProtocolWin->isVisible()) {
    ProtocolWin->hide();
    ProtocolMI->setChecked(false);
  } else {
    // Not modal; as a tool window of this one it stays above it.
    ProtocolWin->show();
    ProtocolMI->setChecked(true);
  }
}

void TMainForm::HelpMIClick() {
  // The protocol window, a tool window of this one, passes F1 on to this
  // menu: from there the help opens where it speaks of the protocol.
  if (ProtocolWin && QApplication::activeWindow() == ProtocolWin)
    ShowHelpAt(QStringLiteral("protocol"));
  else if (HelpForm)
    HelpForm->exec();
}

void TMainForm::AboutMIClick() {
  if (AboutBox) AboutBox->exec();
}

void TMainForm::closeEvent(QCloseEvent* event) {
  // A check of a set of words runs on a thread of its own: it stops at once.
  if (CheckSetWin) CheckSetWin->StopBtnClick();
  if (runner_.LoopActive()) {
    // The run ends first; the window closes once its loop has returned.
    closePending_ = true;
    runner_.AbortRun();
    event->ignore();
    return;
  }
  if (!FormCloseQuery()) {
    event->ignore();
    return;
  }
  RunTimer->stop();
  event->accept();
}

}  // namespace divere
