// The read-only view of a loaded file's text. It shows the lines straight from the decoded file, so
// a file of many megabytes costs no more than its own lines; selected lines can be copied.
#pragma once

#include <QTableView>
#include <memory>

#include "statement/TextDecoding.h"

class TSourceLinesModel;

class TSourceTextView : public QTableView {
    Q_OBJECT
public:
    explicit TSourceTextView(QWidget* parent = nullptr);
    ~TSourceTextView() override;

    void SetLines(TextLines lines);
    const TextLines& Lines() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void CopySelection() const;

    TSourceLinesModel* FModel;  // owned as a child
};
