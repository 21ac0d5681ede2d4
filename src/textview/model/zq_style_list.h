#pragma once
// Character styles of the text view: a text colour, a background colour and a
// font style per entry, addressed by index from the line attribute strings.

#include <cstdint>
#include <vector>

namespace divere {

// A colour as red, green and blue components.
struct TRgb {
  std::uint8_t R = 0;
  std::uint8_t G = 0;
  std::uint8_t B = 0;

  // From the $RRGGBB form (red in the high byte).
  static constexpr TRgb FromHex(std::uint32_t rrggbb) {
    return TRgb{static_cast<std::uint8_t>(rrggbb >> 16), static_cast<std::uint8_t>(rrggbb >> 8),
                static_cast<std::uint8_t>(rrggbb)};
  }
  friend constexpr bool operator==(const TRgb&, const TRgb&) = default;
};

inline constexpr TRgb clBlack{0, 0, 0};
inline constexpr TRgb clWhite{255, 255, 255};
inline constexpr TRgb clNavy{0, 0, 128};
inline constexpr TRgb clSilver{192, 192, 192};
inline constexpr TRgb clGray{128, 128, 128};

// A set of font style flags.
using TFontStyles = std::uint8_t;
inline constexpr TFontStyles fsBold = 1;
inline constexpr TFontStyles fsItalic = 2;
inline constexpr TFontStyles fsUnderline = 4;
inline constexpr TFontStyles fsStrikeOut = 8;

struct TCharStyle {
  TRgb TextColor;
  TRgb BkColor;
  TFontStyles Style = 0;
  friend bool operator==(const TCharStyle&, const TCharStyle&) = default;
};

// An ordered list of styles, known by index 0..Count()-1. Every operation
// that takes an index raises EListError "Incorrect list item index N" for an
// index outside the list.
class TStyleList {
 public:
  int Count() const { return static_cast<int>(items_.size()); }

  // Appends a style and returns its index.
  int AddStyle(TRgb textColor, TRgb bkColor, TFontStyles style);
  void UpdateStyle(int index, TRgb textColor, TRgb bkColor, TFontStyles style);

  TRgb TextColor(int index) const;
  TRgb BkColor(int index) const;
  TFontStyles Style(int index) const;
  void SetTextColor(int index, TRgb value);
  void SetBkColor(int index, TRgb value);
  void SetStyle(int index, TFontStyles value);
  const TCharStyle& Items(int index) const;

  // Removes entry `index`; later entries move down by one.
  void Delete(int index);
  void Clear();

  void CheckIndex(int index) const;

 private:
  std::vector<TCharStyle> items_;
};

}  // namespace divere
