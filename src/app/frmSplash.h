#pragma once
// The splash window of start-up: closes itself a second after it is shown, at once
// on a key that types a character, or on a click on its frame.

#include <QDialog>

class QFrame;
class QLabel;
class QTimer;

class frmSplash : public QDialog {
    Q_OBJECT
public:
    explicit frmSplash(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QFrame* Frame1;
    QLabel* Picture1;
    QLabel* Label3;
    QLabel* lblVersion;
    QLabel* lblCompany;
    QTimer* Timer1;
};
