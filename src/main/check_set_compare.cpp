/*
 * Builds the compare-with-reference dialog: an alphabet edit limited to CP1251, a spin box for the
 * greatest word length, and a label giving the number of words these produce. Every change to
 * either field calls Update. Update recomputes the count through Alphabet and WordCount and
 * enables OK only when WordList::Count returns a number. Alphabet drops repeated letters, so the
 * count depends on distinct letters only.
 */
#include "main/check_set_compare.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

#include "engine/reference_compare.h"
#include "main/cp1251_input.h"
#include "platform/qt_text.h"

namespace divere {

namespace {

QString TooManyText() {
  // The limit is written with the user's locale digit grouping, the same as the count in Update.
  return QStringLiteral("Слов больше %1: уменьшите длину или алфавит.")
      .arg(QLocale().toString(static_cast<qulonglong>(WordList::kMaxWords)));
}

}  // namespace

TCompareDlg::TCompareDlg(QWidget* owner, const std::string& alphabet, std::size_t maxLength) : QDialog(owner) {
  setObjectName(QStringLiteral("CompareDlg"));
  setWindowTitle(QStringLiteral("Сравнить с эталоном"));

  AlphabetEdit = new QLineEdit(ToQString(alphabet), this);
  AlphabetEdit->setObjectName(QStringLiteral("AlphabetEdit"));
  AlphabetEdit->setToolTip(QStringLiteral("Буквы, из которых составляются слова"));
  // When the validator refuses a character, a tooltip just below the edit shows the refusal
  // message and the system beeps.
  AlphabetEdit->setValidator(new Cp1251Validator(AlphabetEdit, [this](const QString& ch) {
    QToolTip::showText(AlphabetEdit->mapToGlobal(QPoint(0, AlphabetEdit->height())), RefusedCharacterMessage(ch),
                       AlphabetEdit);
    QApplication::beep();
  }));
  MaxLengthEdit = new QSpinBox(this);
  MaxLengthEdit->setObjectName(QStringLiteral("MaxLengthEdit"));
  MaxLengthEdit->setRange(0, kMaxComparedLength);
  // The value is clamped while it is still a size_t, so a very large stored length cannot wrap
  // when it is cast to int.
  MaxLengthEdit->setValue(static_cast<int>(std::min<std::size_t>(maxLength, kMaxComparedLength)));
  WordCountLabel = new QLabel(this);
  WordCountLabel->setObjectName(QStringLiteral("WordCountLabel"));
  // Room for the longest of its texts, so the dialog keeps its size as they change.
  WordCountLabel->setMinimumWidth(WordCountLabel->fontMetrics().horizontalAdvance(TooManyText()) + 4);

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("&Алфавит:"), AlphabetEdit);
  form->addRow(QStringLiteral("&Наибольшая длина слова:"), MaxLengthEdit);
  form->addRow(WordCountLabel);

  OkBtn = new QPushButton(QStringLiteral("ОК"), this);
  OkBtn->setObjectName(QStringLiteral("OkBtn"));
  OkBtn->setDefault(true);
  CancelBtn = new QPushButton(QStringLiteral("Отмена"), this);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(OkBtn);
  buttons->addWidget(CancelBtn);

  auto* column = new QVBoxLayout(this);
  column->addLayout(form);
  column->addLayout(buttons);

  connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(AlphabetEdit, &QLineEdit::textChanged, this, [this] { Update(); });
  connect(MaxLengthEdit, &QSpinBox::valueChanged, this, [this] { Update(); });
  // Runs once so that the label and OK match the starting values before any edit.
  Update();
  AlphabetEdit->selectAll();
  AlphabetEdit->setFocus();
}

std::string TCompareDlg::Alphabet() const {
  // Text that cannot convert to CP1251 counts as empty, giving no letters.
  const std::string typed = FromQString(AlphabetEdit->text()).value_or(std::string());
  std::array<bool, 256> seen{};
  std::string letters;
  for (const char c : typed) {
    // The table is indexed by unsigned byte so that CP1251 letters above 127 never give a negative
    // index. Example: "абба" gives "аб".
    bool& s = seen[static_cast<unsigned char>(c)];
    if (!s) letters += c;
    s = true;
  }
  return letters;
}

std::size_t TCompareDlg::MaxLength() const { return static_cast<std::size_t>(MaxLengthEdit->value()); }

std::optional<std::uint64_t> TCompareDlg::WordCount() const {
  const std::size_t letters = Alphabet().size();
  // No letters gives no count. Update shows that case as a prompt, not as the too-many text.
  if (letters == 0) return std::nullopt;
  return WordList::Count(letters, MaxLength());
}

void TCompareDlg::Update() {
  const std::optional<std::uint64_t> count = WordCount();
  // WordCount is null both for an empty alphabet and for too many words, so the alphabet is
  // checked again to pick the message.
  if (Alphabet().empty())
    WordCountLabel->setText(QStringLiteral("Введите буквы алфавита."));
  else if (!count)
    WordCountLabel->setText(TooManyText());
  else
    WordCountLabel->setText(QStringLiteral("Слов для сравнения: %1").arg(QLocale().toString(static_cast<qulonglong>(*count))));
  // OK follows the count alone, so it is off in both null cases.
  OkBtn->setEnabled(count.has_value());
}

}  // namespace divere
