#include "protocol/protocol_win.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <climits>
#include <cstdio>
#include <exception>

#include "files/file_io.h"
#include "platform/cp1251.h"
#include "platform/dialogs.h"
#include "platform/qt_text.h"
#include "platform/window_place.h"
#include "textview/zq_syntax_memo.h"

namespace divere {

namespace {
// The window as designed: its frame's size and place.
constexpr QRect kFrame(641, 190, 551, 351);
// A protocol larger than this is not written before the user has heard its size.
constexpr std::uint64_t kAskBeforeSaving = std::uint64_t{100} << 20;
constexpr TRgb kRed{255, 0, 0};

QFont PixelFont(const QString& family, int pixels) {
  QFont f(family);
  f.setPixelSize(pixels);
  return f;
}

// The window's view: a double click goes to the step it lands on.
class TProtocolMemo : public TzqSyntaxMemo {
 public:
  explicit TProtocolMemo(TProtocolWin* owner) : TzqSyntaxMemo(owner), owner_(owner) {}

 protected:
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    TzqSyntaxMemo::mouseDoubleClickEvent(e);  // the caret is on the line clicked
    if (e->button() == Qt::LeftButton) owner_->GoToLine(CaretY);
  }

 private:
  TProtocolWin* owner_;
};
// Asks what to find: a text in the words, or the number of a row.
std::optional<ProtocolQuery> AskQueryBox(QWidget* parent, const ProtocolQuery& last) {
  QDialog box(parent);
  box.setWindowTitle(QStringLiteral("Найти"));
  auto* layout = new QVBoxLayout(&box);
  layout->addWidget(new QLabel(QStringLiteral("Что найти:"), &box));
  auto* edit = new QLineEdit(&box);
  edit->setObjectName(QStringLiteral("FindEdit"));
  layout->addWidget(edit);
  auto* byText = new QRadioButton(QStringLiteral("Текст в слове до или после шага"), &box);
  auto* byRow = new QRadioButton(QStringLiteral("Шаг по строке с этим номером"), &box);
  layout->addWidget(byText);
  layout->addWidget(byRow);
  auto* problem = new QLabel(&box);
  problem->setStyleSheet(QStringLiteral("color: #c00000"));
  problem->hide();
  layout->addWidget(problem);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &box);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Найти"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
  layout->addWidget(buttons);
  if (last.Row >= 0) {
    byRow->setChecked(true);
    edit->setText(QString::number(last.Row));
  } else {
    byText->setChecked(true);
    edit->setText(ToQString(last.Text));
  }
  edit->selectAll();

  ProtocolQuery query;
  QObject::connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &box, [&] {
    const QString text = edit->text();
    QString why;
    if (byRow->isChecked()) {
      bool number = false;
      const qulonglong n = text.trimmed().toULongLong(&number);
      if (number && n <= INT_MAX) {
        query = ProtocolQuery{{}, static_cast<int>(n)};
      } else {
        why = QStringLiteral("«%1» — не номер строки.").arg(text);
      }
    } else if (text.isEmpty()) {
      why = QStringLiteral("Введите текст, который нужно найти.");
    } else {
      QString bad;
      if (std::optional<std::string> bytes = FromQString(text, &bad)) {
        query = ProtocolQuery{std::move(*bytes), -1};
      } else {
        why = RefusedCharacterMessage(bad);
      }
    }
    if (why.isEmpty()) return box.accept();
    problem->setText(why);
    problem->show();
    edit->setFocus();
  });
  if (box.exec() != QDialog::Accepted) return std::nullopt;
  return query;
}

// A long task's progress bar, shown when the task takes half a second,
// above the window and its owner.
void SetUpProgress(QProgressDialog& progress, const QString& title) {
  progress.setWindowTitle(title);
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(500);
  progress.setAutoReset(false);
  progress.setValue(0);
}

// "#rrggbb".
std::string HtmlColor(TRgb c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", c.R, c.G, c.B);
  return text;
}

// Appends CP1251 `text` as UTF-8 with <, > and & escaped.
void AppendHtmlText(std::string& out, std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      default: cp1251::AppendUtf8(out, cp1251::ToUnicode(static_cast<unsigned char>(c)));
    }
  }
}

// One line as HTML: each run of characters in one of the view's styles in a
// span of that style's colours.
void AppendHtmlLine(std::string& out, std::string_view text, std::string_view attrs, const TStyleList& styles) {
  std::size_t i = 0;
  while (i < text.size()) {
    const char attr = i < attrs.size() ? attrs[i] : 0;
    std::size_t end = i + 1;
    while (end < text.size() && (end < attrs.size() ? attrs[end] : 0) == attr) ++end;
    const int index = static_cast<unsigned char>(attr);
    const bool styled = index < styles.Count();
    if (styled) {
      const TCharStyle& st = styles.Items(index);
      out += "<span style=\"color:" + HtmlColor(st.TextColor);
      if (st.BkColor != clWhite) out += ";background-color:" + HtmlColor(st.BkColor);
      if (st.Style & fsBold) out += ";font-weight:bold";
      if (st.Style & fsItalic) out += ";font-style:italic";
      out += "\">";
    }
    AppendHtmlText(out, text.substr(i, end - i));
    if (styled) out += "</span>";
    i = end;
  }
  out += '\n';
}

}  // namespace

// The record's lines, as the view asks for them.
class TProtocolWin::Lines : public TzqLineProvider {
 public:
  Lines(const ProtocolRecorder& record, const ProtocolStyles& styles) : record_(record), styles_(styles) {}
  // A line the record cannot replay (it never should) shows empty rather
  // than failing the paint.
  int LineCount() const override { return record_.ViewLineCount(); }
  void GetLine(int index, std::string& text, std::string& attrs) override {
    try {
      record_.ViewLine(index, styles_, text, attrs);
    } catch (const std::exception&) {
      text.clear();
      attrs.clear();
    }
  }
  int MaxLineLength() const override { return record_.MaxLineLength(); }
  int LineLength(int index) override {
    try {
      return record_.ViewLineLength(index);
    } catch (const std::exception&) {
      return 0;
    }
  }
  void GetLinePart(int index, int from, int count, std::string& text, std::string& attrs) override {
    try {
      record_.ViewLinePart(index, from, count, styles_, text, attrs);
    } catch (const std::exception&) {
      text.clear();
      attrs.clear();
    }
  }

 private:
  const ProtocolRecorder& record_;
  const ProtocolStyles& styles_;
};

TProtocolWin::TProtocolWin(QWidget* owner) : QWidget(owner, Qt::Tool) {
  setObjectName(QStringLiteral("ProtocolWin"));
  setWindowTitle(QStringLiteral("Протокол замен"));
  setFont(PixelFont(QStringLiteral("MS Sans Serif"), 13));
  setGeometry(kFrame);
  // The designed size and place are the frame's, within the screen.
  PlaceWindow(this, WindowDesign{kFrame.size(), kFrame.topLeft(), false});

  // The view fills the client area from the start, so that it follows the
  // steps at its real size also before the window is first shown.
  Memo = new TProtocolMemo(this);
  Memo->setObjectName(QStringLiteral("Memo"));
  Memo->setGeometry(rect());

  Memo->SetReadOnly(true);
  Memo->SetHiddenCaret(true);
  Memo->SetGutterWidth(0);
  Memo->SetGutterColor(palette().color(QPalette::Button));
  Memo->SetFont(PixelFont(QStringLiteral("Courier New"), 13));
  Memo->SetBkColor(QColor(255, 255, 255));
  Memo->SetSelColor(QColor(255, 255, 255));
  Memo->SetSelBkColor(QColor(0, 0, 128));
  Memo->SetTabSize(4);
  Memo->SetUndoLimit(100);
  Memo->SetAutoIndent(true);
  Memo->SetDelErase(false);
  Memo->SetCaseSensitive(false);
  Memo->setCursor(Qt::IBeamCursor);
  Memo->setFocusPolicy(Qt::StrongFocus);
  // The view's own styles, which the window's colouring takes the place of.
  Memo->SetDelimiterStyle(TCharStyle{TRgb{0, 0, 255}, clWhite, 0});
  Memo->SetCommentStyle(TCharStyle{clSilver, clWhite, fsItalic});
  Memo->SetNumberStyle(TCharStyle{clNavy, clWhite, fsBold});
  Memo->OnKeyDown = [this](TzqCustomMemo*, int& key, Qt::KeyboardModifiers shift) {
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && shift == Qt::NoModifier) GoToLine(Memo->CaretY);
  };
  record_ = std::make_unique<ProtocolRecorder>();

  GoToStepMI = new QAction(QStringLiteral("Перейти к шагу…"), this);
  GoToStepMI->setObjectName(QStringLiteral("GoToStepMI"));
  GoToStepMI->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
  GoToStepMI->setShortcutContext(Qt::WindowShortcut);
  addAction(GoToStepMI);
  connect(GoToStepMI, &QAction::triggered, this, [this] { GoToStepMIClick(); });
  AskStepNumber = [this](std::uint64_t last) -> std::optional<std::uint64_t> {
    const QString range = QStringLiteral("Номер шага, от 1 до %1:").arg(last);
    QString label = range;
    for (;;) {
      bool ok = false;
      const QString text =
          QInputDialog::getText(this, QStringLiteral("Перейти к шагу"), label, QLineEdit::Normal, {}, &ok).trimmed();
      if (!ok) return std::nullopt;
      bool number = false;
      const qulonglong n = text.toULongLong(&number);
      if (number && n >= 1 && n <= last) return n;
      label = QStringLiteral("«%1» — не номер шага.\n").arg(text) + range;
    }
  };

  auto action = [this](QAction*& a, const char* name, const QString& text, const QKeySequence& key,
                      void (TProtocolWin::*click)()) {
    a = new QAction(text, this);
    a->setObjectName(QString::fromLatin1(name));
    a->setShortcut(key);
    a->setShortcutContext(Qt::WindowShortcut);
    addAction(a);
    connect(a, &QAction::triggered, this, click);
  };
  action(FindMI, "FindMI", QStringLiteral("Найти…"), QKeySequence(Qt::CTRL | Qt::Key_F), &TProtocolWin::FindMIClick);
  action(FindNextMI, "FindNextMI", QStringLiteral("Найти далее"), QKeySequence(Qt::Key_F3),
         &TProtocolWin::FindNextMIClick);
  action(FindPrevMI, "FindPrevMI", QStringLiteral("Найти назад"), QKeySequence(Qt::SHIFT | Qt::Key_F3),
         &TProtocolWin::FindPrevMIClick);
  AskQuery = [this](const ProtocolQuery& last) { return AskQueryBox(this, last); };
  action(SaveMI, "SaveMI", QStringLiteral("Сохранить протокол…"), QKeySequence(Qt::CTRL | Qt::Key_S),
         &TProtocolWin::SaveMIClick);

  FormCreate();
  lines_ = std::make_unique<Lines>(*record_, styles_);
  Memo->Lines.SetProvider(lines_.get());
}

TProtocolWin::~TProtocolWin() {
  // The view is destroyed after this part of the window: it must not ask for lines.
  Memo->Lines.SetProvider(nullptr);
}

void TProtocolWin::FormCreate() {
  WorkLineStyle = Memo->Styles.AddStyle(clBlack, clWhite, fsBold);
  RuleLineStyle = Memo->Styles.AddStyle(clNavy, clWhite, 0);
  ChangeStyle = Memo->Styles.AddStyle(kRed, clWhite, fsBold);
  styles_ = ProtocolStyles{static_cast<char>(WorkLineStyle), static_cast<char>(RuleLineStyle),
                           static_cast<char>(ChangeStyle)};
}

void TProtocolWin::ClearProtocol() {
  record_->ClearProtocol();
  Memo->ClearUndo();
  ShowNewSteps();
}

void TProtocolWin::AddStep(int row, const Substitution& s, std::string_view workBefore, std::size_t position,
                           bool continues) {
  record_->AddStep(row, s, workBefore, position, continues);
}

void TProtocolWin::RemoveLastStep() {
  record_->RemoveLastStep();
  ShowNewSteps();
}

void TProtocolWin::GoToLine(int line) {
  if (line < 0 || record_->IsStopLine(line) || static_cast<std::uint64_t>(line) >= 2 * record_->Recorded()) return;
  if (OnGoToStep) OnGoToStep(static_cast<std::uint64_t>(line) / 2);
}

void TProtocolWin::GoToStepMIClick() {
  const std::uint64_t last = record_->Recorded();
  if (last == 0 || !AskStepNumber) return;
  const std::optional<std::uint64_t> n = AskStepNumber(last);
  if (n && *n >= 1 && *n <= last && OnGoToStep) OnGoToStep(*n - 1);
}

std::uint64_t TProtocolWin::CurrentStep() const { return static_cast<std::uint64_t>(std::max(Memo->CaretY, 0)) / 2; }

void TProtocolWin::FindMIClick() {
  if (!AskQuery) return;
  std::optional<ProtocolQuery> q = AskQuery(query_.value_or(ProtocolQuery{}));
  if (!q) return;
  query_ = std::move(*q);
  Find(CurrentStep(), true);
}

void TProtocolWin::FindAgain(bool forward) {
  if (!query_) return FindMIClick();
  const std::uint64_t current = CurrentStep();
  if (forward) {
    Find(current + 1, true);
  } else if (current == 0 || record_->Recorded() == 0) {
    Tell(NotFoundText(false), false);
  } else {
    Find(std::min(current, record_->Recorded()) - 1, false);
  }
}

std::string TProtocolWin::NotFoundText(bool forward) const {
  const std::string what = query_->Row >= 0 ? "Строка " + std::to_string(query_->Row) + " не срабатывала"
                                            : "Текст «" + ToQString(query_->Text).toStdString() + "» не найден";
  return what + (forward ? " дальше до конца протокола." : " раньше, до начала протокола.");
}

void TProtocolWin::Find(std::uint64_t from, bool forward) {
  if (!query_) return;
  const std::uint64_t n = record_->Recorded();
  const std::uint64_t total = forward ? (from < n ? n - from : 0) : std::min(from + 1, n);
  // A long search shows how far it got and can be cancelled.
  QProgressDialog progress(QStringLiteral("Поиск в протоколе…"), QStringLiteral("Отмена"), 0, 1000, this);
  SetUpProgress(progress, QStringLiteral("Найти"));
  QApplication::setOverrideCursor(Qt::BusyCursor);
  ProtocolFound found;
  std::string failure;
  try {
    found = record_->Find(*query_, from, forward, [&](std::uint64_t looked) {
      progress.setValue(total ? static_cast<int>(std::min<std::uint64_t>(1000, looked * 1000 / total)) : 0);
      return !progress.wasCanceled();
    });
  } catch (const std::exception& e) {
    failure = e.what();
  }
  QApplication::restoreOverrideCursor();
  progress.reset();
  if (!failure.empty()) return Tell("Поиск в протоколе не удался: " + failure, true);
  switch (found.Result) {
    case ProtocolFound::Found: return SelectStep(found.Step);
    case ProtocolFound::NotFound: return Tell(NotFoundText(forward), false);
    case ProtocolFound::Cancelled: return;
  }
}

void TProtocolWin::SelectStep(std::uint64_t step) {
  const int rule = static_cast<int>(2 * step);
  // Both lines come into view, the view at the left edge; the selection
  // runs from the end of the work line back to the start of the rule line.
  Memo->SetCaretX(0);
  Memo->SetCaretY(rule + 1);
  Memo->SetCaretY(rule);
  Memo->ResetSelection();
  Memo->SetSelection(Memo->Lines.Length(rule + 1), rule + 1, 0, rule);
  Memo->SelectionChanged();
  Memo->Invalidate();
}

void TProtocolWin::Tell(const std::string& text, bool error) {
  if (dialogs_) dialogs_->MessageBox(error ? MessageKind::Error : MessageKind::Information, text);
}

void TProtocolWin::SaveMIClick() {
  if (!dialogs_) return;
  // The size comes from a sample of the steps, so the question says "about".
  std::uint64_t bytes = 0;
  try {
    bytes = record_->EstimatedBytes();
  } catch (const std::exception&) {
    // A step the record cannot replay: the writing below says so.
  }
  if (bytes > kAskBeforeSaving) {
    const std::string text = "Протокол займёт около " + std::to_string((bytes + (1 << 19)) >> 20) +
                             " МБ (шагов: " + std::to_string(record_->Recorded()) + "). Сохранить?";
    if (dialogs_->MessageBox(MessageKind::Confirmation, text, MessageButtons::YesNo, DialogButton::Yes) !=
        DialogButton::Yes)
      return;
  }
  int chosenFilter = 0;
  FileDialogRequest request;
  request.Title = "Сохранить протокол";
  request.Filter = "Текстовые файлы (UTF-8)|*.txt|Текстовые файлы (CP1251)|*.txt|Страницы HTML|*.htm;*.html";
  request.FilterIndex = 1;
  request.DefaultExt = "txt";
  request.FileName = "protocol.txt";
  request.PathMustExist = true;
  request.OverwritePrompt = true;
  request.NoReadOnlyReturn = true;
  request.ChosenFilter = &chosenFilter;
  const std::optional<std::filesystem::path> chosen = dialogs_->SaveFile(request);
  if (!chosen) return;
  SaveForm form = SaveForm::Utf8Text;
  if (chosenFilter >= 1 && chosenFilter <= 3) {
    form = static_cast<SaveForm>(chosenFilter);
  } else {
    // A filter the dialog could not say: the name's ending decides.
    const std::string ext = chosen->extension().string();
    if (ext == ".htm" || ext == ".html") form = SaveForm::Html;
  }

  // A long protocol shows how far the writing got and can be cancelled.
  QProgressDialog progress(QStringLiteral("Сохранение протокола…"), QStringLiteral("Отмена"), 0, 1000, this);
  SetUpProgress(progress, QStringLiteral("Сохранить протокол"));
  std::string failure;
  try {
    SaveProtocol(*chosen, form, [&](int done, int total) {
      if (done % 64 == 0 && total > 0)
        progress.setValue(static_cast<int>(static_cast<std::int64_t>(done) * 1000 / total));
      return !progress.wasCanceled();
    });
  } catch (const std::exception& e) {
    failure = e.what();
  }
  progress.reset();
  if (!failure.empty())
    dialogs_->MessageBox(MessageKind::Error, "Не удалось сохранить файл " + chosen->string(), MessageButtons::Ok,
                         DialogButton::Ok, failure);
}

bool TProtocolWin::SaveProtocol(const std::filesystem::path& path, SaveForm form,
                                const std::function<bool(int done, int total)>& keepGoing) {
  StreamedFileWriter out(path);
  const int total = record_->ViewLineCount();
  std::string text, attrs, piece;
  if (form == SaveForm::Html) {
    out.Write(
        "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>Протокол замен</title>\n</head>\n"
        "<body>\n<pre style=\"font-family:'Courier New',monospace\">\n");
  }
  for (int line = 0; line < total; ++line) {
    if (keepGoing && !keepGoing(line, total)) return false;
    record_->ViewLine(line, styles_, text, attrs);
    piece.clear();
    switch (form) {
      case SaveForm::Utf8Text: piece = cp1251::ToUtf8(text) + '\n'; break;
      case SaveForm::Cp1251Text: piece = text + '\n'; break;
      case SaveForm::Html: AppendHtmlLine(piece, text, attrs, Memo->Styles); break;
    }
    out.Write(piece);
  }
  if (form == SaveForm::Html) out.Write("</pre>\n</body>\n</html>\n");
  if (keepGoing && !keepGoing(total, total)) return false;
  out.Commit();
  return true;
}

void TProtocolWin::ShowNewSteps() {
  const int from = record_->TakeChangedFrom();
  if (from < 0) return;
  Memo->LinesChanged(from, -1);
  // The caret goes to the end of the last line and the view follows it. It
  // leaves its line from column 0, so that no line is lengthened on the way.
  // The lines saying that recording stopped are read from their start: the
  // caret stays at column 0 there, and the view at the left edge.
  const int last = Memo->Lines.Count() - 1;
  Memo->SetCaretX(0);
  Memo->SetCaretY(last);
  // Hidden, the window finds the end of the newest line only when shown:
  // finding it means replaying every step since the last pass.
  caretToEnd_ = !isVisible();
  if (!caretToEnd_) CaretToEnd();
  Memo->ResetSelection();
}

void TProtocolWin::CaretToEnd() {
  const int last = Memo->Lines.Count() - 1;
  if (!record_->IsStopLine(last)) Memo->SetCaretX(Memo->Lines.Length(last));
}

void TProtocolWin::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  ShowNewSteps();
  // Still where ShowNewSteps left it while the window was hidden.
  if (caretToEnd_ && Memo->CaretY == Memo->Lines.Count() - 1 && Memo->CaretX == 0 && Memo->SelectionEmpty()) {
    CaretToEnd();
    Memo->ResetSelection();
  }
  caretToEnd_ = false;
}

void TProtocolWin::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Memo->setGeometry(rect());
}

void TProtocolWin::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  if (event->isAccepted() && OnClose) OnClose();
}

}  // namespace divere
