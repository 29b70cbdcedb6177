#pragma once

#include <QString>
#include <QWidget>

class QLabel;

// The notice shown in place of the editor while the buffer holds binary data: a fixed text
// saying the data is held but not displayed, and the presumed file type. Files dropped on it
// while it is shown are reported like drops on the editor.
class ContainerBinaryData : public QWidget
{
    Q_OBJECT
public:
    explicit ContainerBinaryData(QWidget *parent = nullptr);

    // The fixed notice: eight lines separated by single carriage returns, 154 bytes of UTF-8.
    static QString NoticeText();

    // Shows "Presumed file-type: " followed directly by the label, as given.
    void setAssumedFileType(const QString &label);

    QLabel *lbAssumedFileType() const;
    QLabel *Label1() const;

    // Adopts the desktop's window colour as background when the desktop is dark. Runs once, by
    // itself on the first show, or earlier when called.
    void Event_Open();

signals:
    // A file was dropped on the notice while shown; only the first item of a drag counts.
    void FileDropped(const QString &path);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void placeLabels();

    QLabel *mLbAssumedFileType = nullptr;
    QLabel *mLabel1 = nullptr;
    bool mOpened = false;
};
