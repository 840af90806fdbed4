#pragma once

// Checksums of the selection or the whole file: the dialog (dialogs/ChecksumDlg), the pass on a
// thread of its own (checksum/) with its progress and a cancel button in the status bar, and the
// dialog again with the values. The page goes on taking keys and clicks meanwhile, but nothing
// is written into the file while its bytes are being read (the edit gate), and Esc stops the run
// instead of closing the window. A change of the file from outside during the run ends it with
// a message instead of values.

#include "view/BackgroundCommand.h"

#include "checksum/RangeChecksums.h"

#include <cstddef>
#include <memory>

class ChecksumJob;
class CTolvaneView;

class CChecksumCommand : public CBackgroundCommand
{
public:
    explicit CChecksumCommand(CTolvaneView* view);
    ~CChecksumCommand() override;

    void OnChecksums();
    bool CanRun() const;
    // Another program changed the file's bytes (the view's live view saw it).
    void FileChanged();
    // Another file, or none: a run over the old one has nothing to show.
    void Abandon();

private:
    void Ask(std::vector<ChecksumValue> results);
    void Start(const ChecksumRequest& request);
    void JobEnded() override;

    std::unique_ptr<ChecksumJob> m_pJob;
    ChecksumRequest m_request;  // the run's, so that its values come back with its range
};
