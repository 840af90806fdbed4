#pragma once

// The dialog that asks for an existing file to open, or for the name of a file to save. It is
// Qt's own file dialog, not the
// desktop's, so that it looks and speaks alike everywhere (Qt's labels in the interface's
// language), with one file type, starting in a folder the caller names. It opens wide enough
// that the size, type and date of a file show in full beside its name, and keeps them whole
// while the list fills and from folder to folder.

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <memory>

class QFileDialog;
class QWidget;

class CFileDialog
{
public:
    // Open asks for an existing file; Save for any name, of a file that may not exist yet. The
    // dialog itself never asks whether to replace a file: the caller does, in its own words.
    enum class Mode { Open, Save };

    // filter is the one file type as the user reads it, "Name (pattern)". Every file is
    // offered whatever the pattern says: on Linux "*.*" would hide every name without a dot,
    // so only the text shown keeps the pattern.
    CFileDialog(QWidget* pParentWnd, const QString& title, const QString& filter, Mode mode = Mode::Open);
    ~CFileDialog();
    CFileDialog(const CFileDialog&) = delete;
    CFileDialog& operator=(const CFileDialog&) = delete;

    // Makes folder (bytes, as the system knows it) the one the dialog starts in, when it is a
    // folder the dialog can list and name exactly; false, changing nothing, when not. Without
    // one the dialog starts in the working directory.
    bool SetInitialFolder(const QByteArray& folder);

    // The list's sizes and dates written as locale writes them, not as the system does, and the
    // kind of each entry in these words (fileOfType: %1 the name's suffix).
    struct Kinds {
        QString folder;
        QString file;
        QString fileOfType;
        QString bytes;  // the noun after a count of bytes, in its three forms (platform/Plural.h)
        QString units;  // KiB and up, one word each, separated by spaces
    };
    void SetDetailsLocale(const QLocale& locale, const Kinds& kinds);

    // Runs the dialog modally; IDOK when a file was chosen, else IDCANCEL.
    int DoModal();

    // The chosen file's path, as bytes for the system.
    QByteArray GetPathName() const;

private:
    std::unique_ptr<QFileDialog> m_pDialog;
    QByteArray m_strPathName;
};
