#pragma once

// A font made by cell height, as the program's drawing code asks for it: a positive height is
// the height of the character cell (ascent + descent). Face names that the program was written
// for are mapped to fonts a Linux desktop has, the way a font-substitutes table maps them.

#include <QFont>
#include <QString>
#include <QStringList>

class CFont
{
public:
    // The largest integer pixel size of the (substituted) face whose cell fits in nHeight.
    // Returns false when no font could be made; the object then holds none.
    bool CreateFont(int nHeight, const QString& faceName);
    void DeleteObject();

    bool IsValid() const { return m_bValid; }
    const QFont& GetFont() const { return m_font; }
    // The average character width, as the text metrics report it.
    int GetAveCharWidth() const;

    // The family the face name stands for on this system.
    static QString SubstituteFace(const QString& faceName);

private:
    QFont m_font;
    bool m_bValid = false;
};

// The font families installed, as a font-family enumeration reports them.
QStringList AfxFontFamilies();
