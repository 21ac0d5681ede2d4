#pragma once
// The small dialog of "Сравнить с эталоном…": the alphabet of the words to
// compare on and their greatest length, with the number of words they give.
// OK is offered only for a list the comparison can take.

#include <QDialog>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace divere {

class TCompareDlg : public QDialog {
  Q_OBJECT
 public:
  // `alphabet` is CP1251.
  TCompareDlg(QWidget* owner, const std::string& alphabet, std::size_t maxLength);

  QLineEdit* AlphabetEdit;
  QSpinBox* MaxLengthEdit;
  QLabel* WordCountLabel;
  QPushButton *OkBtn, *CancelBtn;

  // The letters typed, each once, in the order of their first place (CP1251).
  std::string Alphabet() const;
  std::size_t MaxLength() const;
  // The words the list holds; nothing when there are too many or no letters.
  std::optional<std::uint64_t> WordCount() const;

 private:
  void Update();
};

// The greatest length the dialog offers.
inline constexpr int kMaxComparedLength = 64;

}  // namespace divere
