#include "view/input/TypingState.h"

#include <algorithm>

namespace {

int NormalRadix(int radix)
{
    // Every number outside 0 to 2 becomes 3, so it is a valid index in Base and SetRadix sees no
    // change between two such numbers.
    return radix >= 0 && radix <= 2 ? radix : 3;
}

int Base(int radix)
{
    static constexpr int kBases[] = {2, 8, 10, 16};
    return kBases[NormalRadix(radix)];
}

// The weight of digit i of a byte shown with digits digits, the leftmost being 0, as
// FormatByte lays them out: the most significant first.
int Weight(int radix, int digits, int i)
{
    // For OCT with three digits, digit 0 weighs 8 * 8 = 64 and digit 2 weighs 1.
    int w = 1;
    for (int k = i + 1; k < digits; ++k)
        w *= Base(radix);
    return w;
}

// The value of ch as a digit of any radix the page shows (0-9, a-f in either case), or -1.
int AnyDigitValue(char32_t ch)
{
    if (ch >= U'0' && ch <= U'9')
        return int(ch - U'0');
    if (ch >= U'a' && ch <= U'f')
        return int(ch - U'a') + 10;
    if (ch >= U'A' && ch <= U'F')
        return int(ch - U'A') + 10;
    return -1;
}

}  // namespace

CTypingState::CTypingState(int radix, FileOffset fileLength)
    : m_radix(NormalRadix(radix)), m_fileLength(std::max<FileOffset>(fileLength, 0))
{
}

int CTypingState::DigitCount() const
{
    return DigitsForRadix(m_radix);
}

unsigned char CTypingState::Shown(FileOffset offset, unsigned char onDisk) const
{
    return m_halfTyped && offset == m_offset ? m_edited : onDisk;
}

TypedByte CTypingState::Complete()
{
    // Must run before m_offset moves: the byte is taken from there, and the last value is true
    // when it does not continue the open run.
    const TypedByte typed{m_offset, m_edited, !(m_runOpen && m_runNext == m_offset)};
    m_halfTyped = false;
    m_runOpen = true;
    m_runNext = m_offset + 1;  // at most the file's length, which fits
    return typed;
}

TypingOutcome CTypingState::TypeDigit(char32_t ch, unsigned char current)
{
    TypingOutcome out;
    const int d = AnyDigitValue(ch);
    if (m_fileLength <= 0 || d < 0)
        return out;
    auto refuse = [&](TypingRefusal why) {
        out.result = TypingResult::Refused;
        out.refusal = why;
        return out;
    };
    if (d >= Base(m_radix))
        return refuse(TypingRefusal::NotOfRadix);
    if (m_pastEnd)
        return refuse(TypingRefusal::PastEnd);
    const int digits = DigitCount();
    const int w = Weight(m_radix, digits, m_digit);
    const int before = m_halfTyped ? m_edited : current;
    // OCT and DEC do not fill a byte's range digit by digit (377, 255): a value is typed from
    // its first digit, as it is read. HEX and BIN replace the digit under the caret alone.
    const bool afresh = m_digit == 0 && (m_radix == 1 || m_radix == 2);
    const int after = afresh ? d * w : before - (before / w) % Base(m_radix) * w + d * w;
    if (after > 255) {
        out.wouldBe = after;
        return refuse(TypingRefusal::TooLarge);
    }
    if (!m_halfTyped) {
        m_halfTyped = true;
        m_original = current;
        m_startDigit = m_digit;
    }
    m_edited = static_cast<unsigned char>(after);
    out.result = TypingResult::Accepted;
    if (m_digit < digits - 1) {
        ++m_digit;
        return out;
    }
    // The byte's last digit: the byte is complete whether or not the caret can go on.
    out.write = Complete();
    if (m_offset < LastOffset()) {
        ++m_offset;
        m_digit = 0;
        out.byteStep = 1;
    } else {
        m_pastEnd = true;
    }
    return out;
}

TypingOutcome CTypingState::TypeByte(unsigned char value)
{
    TypingOutcome out;
    if (m_fileLength <= 0)
        return out;
    if (m_pastEnd) {
        out.result = TypingResult::Refused;
        out.refusal = TypingRefusal::PastEnd;
        return out;
    }
    // A whole byte replaces whatever digits of it were typed: one write carries it.
    m_edited = value;
    out.write = Complete();
    out.result = TypingResult::Accepted;
    if (m_offset < LastOffset()) {
        ++m_offset;
        m_digit = 0;
        out.byteStep = 1;
    } else {
        m_pastEnd = true;
    }
    return out;
}

TypingOutcome CTypingState::Left()
{
    TypingOutcome out;
    if (m_fileLength <= 0)
        return out;
    m_pastEnd = false;
    if (m_digit > 0) {
        --m_digit;
    } else if (m_offset > 0) {
        if (m_halfTyped)
            out.write = Complete();
        --m_offset;
        m_digit = DigitCount() - 1;
        out.byteStep = -1;
    } else {
        return out;
    }
    m_runOpen = false;
    out.result = TypingResult::Accepted;
    return out;
}

TypingOutcome CTypingState::Right()
{
    TypingOutcome out;
    if (m_fileLength <= 0)
        return out;
    m_pastEnd = false;
    if (m_digit < DigitCount() - 1) {
        ++m_digit;
    } else if (m_offset < LastOffset()) {
        if (m_halfTyped)
            out.write = Complete();
        ++m_offset;
        m_digit = 0;
        out.byteStep = 1;
    } else {
        return out;
    }
    m_runOpen = false;
    out.result = TypingResult::Accepted;
    return out;
}

bool CTypingState::Escape()
{
    if (!m_halfTyped)
        return false;
    m_halfTyped = false;
    m_edited = m_original;
    m_digit = m_startDigit;
    return true;
}

std::optional<TypedByte> CTypingState::Place(FileOffset offset, std::optional<int> digit)
{
    offset = std::clamp<FileOffset>(offset, 0, LastOffset());
    const int last = DigitCount() - 1;
    const int newDigit = digit ? std::clamp(*digit, 0, last) : offset == m_offset ? m_digit : 0;
    if (offset == m_offset && newDigit == m_digit)
        return std::nullopt;
    m_pastEnd = false;
    std::optional<TypedByte> write;
    if (offset != m_offset && m_halfTyped)
        write = Complete();
    m_offset = offset;
    m_digit = newDigit;
    m_runOpen = false;
    return write;
}

std::optional<TypedByte> CTypingState::Commit()
{
    std::optional<TypedByte> write;
    if (m_halfTyped)
        write = Complete();
    m_runOpen = false;
    return write;
}

std::optional<TypedByte> CTypingState::SetRadix(int radix)
{
    radix = NormalRadix(radix);
    if (radix == m_radix)
        return std::nullopt;
    std::optional<TypedByte> write = Commit();
    m_radix = radix;
    m_digit = 0;
    m_pastEnd = false;
    return write;
}

bool CTypingState::SetFileLength(FileOffset fileLength)
{
    m_fileLength = std::max<FileOffset>(fileLength, 0);
    if (m_offset <= LastOffset() && m_fileLength > 0)
        return false;
    const bool dropped = m_halfTyped;
    m_halfTyped = false;
    m_offset = LastOffset();
    m_digit = 0;
    m_runOpen = false;
    m_pastEnd = false;
    return dropped;
}
