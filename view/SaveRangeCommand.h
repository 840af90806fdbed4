#pragma once

// Saving the selection as a new file: the Save dialog, the question before a file is replaced,
// the refusal of the open file itself, and the save on a thread of its own (rangesave/) with its
// progress and a cancel button in the status bar. The page goes on taking keys and clicks
// meanwhile, but nothing is written into the file while its bytes are being saved, and Esc stops
// the save instead of closing the window.

#include "view/BackgroundCommand.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <memory>

class CTolvaneView;
class RangeSaveJob;

class CSaveRangeCommand : public CBackgroundCommand
{
public:
    explicit CSaveRangeCommand(CTolvaneView* view);
    ~CSaveRangeCommand() override;

    // A save stopped (Cancel, Esc) leaves no file behind.
    void OnSaveSelection();

    // The size of one block the save copies; 0 keeps the job's own. Tests make it small to make
    // a save slow enough to stop.
    std::size_t m_nBlockSize = 0;
    // Whether the kernel may copy the blocks itself.
    bool m_bCopyInKernel = true;

private:
    void Start(std::int64_t start, std::int64_t length, const QByteArray& target, bool replace);
    void JobEnded() override;

    std::unique_ptr<RangeSaveJob> m_pJob;
    QByteArray m_strTarget;
    std::int64_t m_nLength = 0;
};
