/*
 * Turns a face name and a cell height into a pixel-sized QFont: the face is first swapped for an
 * installed family through a small table, then the size is lowered until the metrics fit the
 * height.
 */
#include "platform/Font.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>

namespace {

struct Substitute {
    const char* face;
    const char* families[2];
};

// fontconfig aliases are not consulted through Qt's substitution, so name real families.
constexpr Substitute kSubstitutes[] = {
    {"Courier New Cyr", {"Liberation Mono", "DejaVu Sans Mono"}},
    {"Courier New", {"Liberation Mono", "DejaVu Sans Mono"}},
    {"Arial", {"Liberation Sans", "DejaVu Sans"}},
    {"MS Sans Serif", {"Liberation Sans", "DejaVu Sans"}},
};

bool HasFamily(const QString& family)
{
    return QFontDatabase::families().contains(family, Qt::CaseInsensitive);
}

}  // namespace

QString CFont::SubstituteFace(const QString& faceName)
{
    for (const Substitute& s : kSubstitutes) {
        // Whole names are compared, ignoring case, so "Courier New Cyr" never matches the "Courier
        // New" row.
        if (faceName.compare(QLatin1String(s.face), Qt::CaseInsensitive) != 0)
            continue;
        for (const char* family : s.families) {
            if (HasFamily(QLatin1String(family)))
                return QLatin1String(family);
        }
        // With neither family installed the first is still returned, leaving the final match to
        // Qt.
        return QLatin1String(s.families[0]);
    }
    return faceName;
}

bool CFont::CreateFont(int nHeight, const QString& faceName)
{
    DeleteObject();
    QFont font;
    const QString family = SubstituteFace(faceName);
    if (!family.isEmpty())
        font.setFamily(family);
    if (nHeight <= 0)
        nHeight = 16;
    font.setStyleHint(QFont::AnyStyle, QFont::PreferDefault);
    font.setKerning(false);
    int px = nHeight;
    // Ascent plus descent usually exceeds the pixel size, so the search goes downwards: for a
    // height of 16, if 15 px measures 17 and 14 px measures 16, 14 is kept. Size 1 is taken
    // unmeasured.
    for (; px > 1; --px) {
        font.setPixelSize(px);
        if (QFontMetrics(font).height() <= nHeight)
            break;
    }
    font.setPixelSize(px);
    m_font = font;
    m_bValid = true;
    return true;
}

void CFont::DeleteObject()
{
    m_font = QFont();
    m_bValid = false;
}

int CFont::GetAveCharWidth() const
{
    const int w = QFontMetrics(m_font).averageCharWidth();
    // At least 1, so a caller can divide by the width.
    return w > 0 ? w : 1;
}

QStringList AfxFontFamilies()
{
    return QFontDatabase::families();
}
