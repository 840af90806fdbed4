#pragma once

// The values window: a tool window of its own beside the main window, listing what the bytes at
// the caret read as, one row of values/ValueRows a line, and taking a typed value back as its
// bytes. It knows no document: what it shows is fetched from its owner when it refreshes, and a
// value typed into it is handed back to be written.

#include "document/FileOffset.h"
#include "values/ValueRows.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>

class QLabel;
class QTableWidget;

class CValuesWnd : public QWidget
{
public:
    // What the window shows: the bytes the file has at an offset, up to kMaxValueBytes.
    struct Bytes {
        bool hasFile = false;
        FileOffset offset = 0;
        std::array<unsigned char, kMaxValueBytes> bytes{};
        int count = 0;
        // Whether a typed value may be written there now.
        bool writable = false;
        // The address column's digits, for the offset shown above the values.
        int addressDigits = 8;
    };

    // owner: the main window, which the tool window stays above and beside.
    explicit CValuesWnd(QWidget* owner);
    ~CValuesWnd() override;

    // Called for the bytes to show at every refresh.
    std::function<Bytes()> fetch;
    // Called with the bytes of a value typed and accepted, in file order, and the offset whose
    // value was edited.
    std::function<void(FileOffset, const QByteArray&)> write;

    // Shows the window at the place it had last time, or beside its owner.
    void ShowBeside();
    // The bytes under the caret may have changed: the window follows at once, or, while moves
    // come faster than anyone reads, once the next refresh is due. Nothing while hidden.
    void Follow();
    // Follows at once.
    void Refresh();

    // The value cell of the row of type, and the text it shows.
    int RowOf(ValueType type) const;
    QString ValueShown(ValueType type) const;
    bool IsEditable(ValueType type) const;
    QTableWidget* Table() const { return m_pTable; }
    // The line above the values: the offset they are read at.
    QString OffsetShown() const;

protected:
    void hideEvent(QHideEvent* e) override;

private:
    void StartEdit(int row);
    void Commit(int row, const QString& text, bool byEnter);
    void SavePlace() const;
    bool RestorePlace();
    void PlaceBeside();

    QTableWidget* m_pTable = nullptr;
    QLabel* m_pOffset = nullptr;
    QObject* m_pDelegate = nullptr;  // the value column's, which may reopen a refused edit
    QString m_strRefused;            // the text last refused, while its editor is open again
    Bytes m_shown;
    FileOffset m_nEditOffset = 0;
    bool m_bPlaced = false;
    QElapsedTimer m_sinceRefresh;
    QTimer m_pending;
};
