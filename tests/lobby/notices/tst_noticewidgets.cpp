/*
 * Exercises the notice widgets of the lobby as real windows, from the slide-in notice and the
 * board that stacks several of them to the modal announcement window and text viewer. Notices are
 * driven by short timings and watched through QPointer, because they delete themselves when they
 * have left. The modal windows block their caller, so each of those cases queues a zero-delay
 * callback first, which inspects and closes the window from inside its own event loop. Cases that
 * touch the database build a NoticeFixture before the widget and run once for each engine row.
 */
#include "lobby/notices/AnnouncementWindow.h"
#include "lobby/notices/NoticeBoard.h"
#include "lobby/notices/SlideInNotice.h"
#include "lobby/notices/TextViewer.h"
#include "platform/WinPath.h"
#include "tests/lobby/notices/NoticeFixture.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>

using namespace ravo;
using namespace ravo::lobby;
using test::NoticeFixture;
using Msg = NoticeFixture::Msg;

namespace {

// The defaults match the K1 row of type A that the click case inserts, so a notice built here can
// find its database row.
Notice plain(const QString &text, const QString &type = QStringLiteral("A"),
             const QString &key = QStringLiteral("K1"))
{
    return Notice{text, Notice::Information, type, key};
}

// QRect::bottom() is the last pixel row inside the rectangle, so a resting window has exactly this
// frame bottom and a window with a larger y lies wholly below the area.
int screenBottom(const QWidget *w)
{
    return w->screen()->availableGeometry().bottom();
}

} // namespace

class TestNoticeWidgets : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this once before the other slots, so the redirect is in place before a case
    // maps a Windows path.
    void initTestCase() { test::useScratchRoot(); }

    void engines()
    {
        // Shared by the _data slots that forward here. The column has to be declared before the
        // rows are added.
        QTest::addColumn<QString>("engine");
        test::addEngineRows();
    }

    // --- Slide-in notice -------------------------------------------------------------------------

    void noticeShowsWithoutTakingTheFocus()
    {
        // A second window must hold the activation first, otherwise there would be nothing for the
        // notice to steal.
        QWidget portal;
        portal.setObjectName(QStringLiteral("portal"));
        portal.resize(300, 200);
        portal.show();
        portal.activateWindow();
        // Activation is asynchronous, so the case waits for it before showing the notice.
        QVERIFY(QTest::qWaitForWindowActive(&portal));

        // Allocated on the heap because a notice frees itself once it has left; the QPointer tells
        // whether that has already happened.
        auto *notice = new SlideInNotice(plain(QStringLiteral("新訊息")));
        const QPointer<SlideInNotice> alive(notice);
        notice->show();
        QTest::qWait(50);
        // The offscreen platform activates every window it shows; real window systems honour the
        // flags checked below.
        if (QGuiApplication::platformName() != QLatin1String("offscreen"))
            QCOMPARE(QApplication::activeWindow(), &portal);
        QVERIFY(notice->testAttribute(Qt::WA_ShowWithoutActivating));
        // windowHandle() is null until the native window exists, so this can only be read after
        // show().
        QVERIFY(notice->windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
        // One child with a click or tab policy would be enough to pull the focus in, so the
        // children are checked as well as the window.
        for (const QWidget *child : notice->findChildren<QWidget *>())
            QCOMPARE(child->focusPolicy(), Qt::NoFocus);
        QVERIFY(notice->windowFlags().testFlag(Qt::Tool));
        QVERIFY(notice->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
        // A note, not a window: no frame with minimise, maximise and close buttons.
        QVERIFY(notice->windowFlags().testFlag(Qt::FramelessWindowHint));
        QCOMPARE(notice->windowTitle(), QStringLiteral("訊息"));
        QCOMPARE(notice->accessibleName(), QStringLiteral("訊息"));
        // If the notice has already gone, the QPointer yields null and the delete does nothing.
        delete alive.data();
    }

    void kindSetsLabel_data()
    {
        // Kinds are given as plain numbers, which pins the mapping from stored value to label and
        // not just the enumerator names.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("label");
        QTest::newRow("error") << 0 << "錯誤";
        QTest::newRow("notice") << 1 << "通知";
        QTest::newRow("warning") << 2 << "警告";
    }
    void kindSetsLabel()
    {
        QFETCH(int, kind);
        QFETCH(QString, label);
        // The notice is never shown here: label and icon have to be set by the constructor alone.
        SlideInNotice notice(Notice{QStringLiteral("x"), kind, QStringLiteral("A"), QStringLiteral("k")});
        auto *kindLabel = notice.findChild<QLabel *>(QStringLiteral("kindLabel"));
        QVERIFY(kindLabel);
        QCOMPARE(kindLabel->text(), label);
        auto *icon = notice.findChild<QLabel *>(QStringLiteral("kindIcon"));
        QVERIFY(icon && !icon->pixmap().isNull());
    }

    void heightGrowsWithTheText()
    {
        SlideInNotice shortNotice(plain(QStringLiteral("短訊息")));
        // Mixes 150 characters without a space and text with word gaps, so both ways of breaking a
        // line add to the height.
        const QString longText =
            QString(150, QChar(0x8A0A)) +
            QStringLiteral(" the store's order slip is waiting for pick-up 結尾").repeated(3);
        SlideInNotice longNotice(plain(longText));
        // Both heights are read before show(), so the size must already follow the text at
        // construction. The margin of 40 pixels rules out a difference of mere rounding.
        QVERIFY(longNotice.height() > shortNotice.height() + 40);
        auto *text = longNotice.findChild<QLabel *>(QStringLiteral("noticeText"));
        QVERIFY(text);
        QCOMPARE(text->text(), longText);
        longNotice.show();
        // heightForWidth() gives the height the wrapped text needs at the label's real width; a
        // smaller label would cut off the last lines. The next check keeps the label inside the
        // notice.
        QVERIFY(text->height() >= text->heightForWidth(text->width()));
        QVERIFY(text->geometry().bottom() < longNotice.height());
        // Markup in a row's text is shown as typed.
        SlideInNotice markup(plain(QStringLiteral("<b>粗體</b>")));
        QCOMPARE(markup.findChild<QLabel *>(QStringLiteral("noticeText"))->textFormat(), Qt::PlainText);
    }

    void noticeRisesStaysLeavesAndFreesItself()
    {
        auto *notice = new SlideInNotice(plain(QStringLiteral("會自己消失")));
        const QPointer<SlideInNotice> alive(notice);
        // Small values keep each phase well inside the five seconds a QTRY macro waits by default,
        // while the stay is still long enough for its polling to see the phase.
        notice->setTimings(1, 200);
        notice->show();
        // It starts below the screen and rises to rest on the bottom edge.
        QVERIFY(notice->y() > screenBottom(notice));
        QCOMPARE(notice->phase(), SlideInNotice::Phase::Entering);
        QTRY_COMPARE(notice->phase(), SlideInNotice::Phase::Staying);
        QCOMPARE(notice->frameGeometry().bottom(), screenBottom(notice));
        QTRY_COMPARE(notice->phase(), SlideInNotice::Phase::Leaving);
        // The QPointer turns null only when the object is destroyed, which proves the notice
        // deleted itself without help from the case.
        QTRY_VERIFY(alive.isNull());
    }

    void clickOnNotice_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("deleted");
        for (const QString &e : test::engines()) {
            QTest::newRow(qPrintable(e + ": plain notice, Yes deletes it"))
                << e << "A" << int(Prompter::Yes) << true << true;
            QTest::newRow(qPrintable(e + ": plain notice, No keeps it"))
                << e << "A" << int(Prompter::No) << true << false;
            // Yes is prepared for mail too, so a question asked by mistake would delete the row
            // and show up in the counts.
            QTest::newRow(qPrintable(e + ": mail, never asked"))
                << e << "I" << int(Prompter::Yes) << false << false;
        }
    }
    void clickOnNotice()
    {
        QFETCH(QString, engine);
        QFETCH(QString, type);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, deleted);
        // Three rows are stored: the target, the same key for another user and another key for the
        // same user. A delete that ignored either column would remove more than one row.
        NoticeFixture f(engine, QStringLiteral("click"));
        Msg target;
        target.type = type;
        target.key = QStringLiteral("K1");
        target.desc = QStringLiteral("點我");
        f.addMsg(target);
        Msg otherUser = target;
        otherUser.user = QStringLiteral("u2");
        f.addMsg(otherUser);
        Msg otherKey = target;
        otherKey.key = QStringLiteral("K2");
        f.addMsg(otherKey);
        // The answer must be queued before the click, because the question is asked while the
        // click is being handled.
        f.prompter.answerNext(Prompter::Answer(answer));

        NoticeBoard board;
        // With a stay of a minute, a notice that is leaving right after the click can only be
        // leaving because of the click.
        board.setTimings(1, 60000);
        QSignalSpy mailbox(&board, &NoticeBoard::mailboxRequested);
        SlideInNotice *notice = board.showNotice(plain(QStringLiteral("點我"), type));
        const QPointer<SlideInNotice> alive(notice);
        QTRY_COMPARE(notice->phase(), SlideInNotice::Phase::Staying);
        QTest::mouseClick(notice, Qt::LeftButton);
        // Only a mail notice asks for the mailbox.
        QCOMPARE(mailbox.count(), type == QLatin1String("I") ? 1 : 0);
        QCOMPARE(f.prompter.texts,
                 asked ? QStringList{QStringLiteral("是否不再顯示此提示訊息?(Yes:不再提示,No:繼續提示)")}
                       : QStringList());
        // Yes on a plain notice takes the count from 3 to 2 and K1 of u1 from 1 to 0; the other
        // rows leave them at 3 and 1.
        QCOMPARE(f.msgCount(), deleted ? 2 : 3);
        QCOMPARE(f.msgCount(QStringLiteral("msg_key = 'K1' and recv_user_id = 'u1'")), deleted ? 0 : 1);
        // Whatever the answer, the notice leaves without waiting out its time.
        QCOMPARE(notice->phase(), SlideInNotice::Phase::Leaving);
        // The board must drop its entry when the notice is freed, or its list would hold a
        // dangling pointer.
        QTRY_VERIFY(alive.isNull());
        QVERIFY(board.openNotices().isEmpty());
    }

    // --- Notice board ----------------------------------------------------------------------------

    void boardForgetsFreedNoticesAndFreesTheRest()
    {
        NoticeBoard board;
        board.setTimings(1, 60000);
        const QPointer<SlideInNotice> first = board.showNotice(plain(QStringLiteral("一")));
        // New timings apply only to notices shown afterwards: the first keeps its long stay while
        // the second soon goes.
        board.setTimings(1, 10);
        const QPointer<SlideInNotice> second = board.showNotice(plain(QStringLiteral("二")));
        QCOMPARE(board.openNotices().size(), 2);
        QTRY_VERIFY(second.isNull());
        QCOMPARE(board.openNotices(), QList<SlideInNotice *>{first.data()});
        board.closeAll();
        // No event loop runs between closeAll() and this check, so the notices must be deleted at
        // once and not by a deferred delete.
        QVERIFY(first.isNull());
        QVERIFY(board.openNotices().isEmpty());

        QPointer<SlideInNotice> left;
        {
            // The inner scope destroys the board while its notice is still open, which must take
            // the notice along.
            NoticeBoard ending;
            ending.setTimings(1, 60000);
            left = ending.showNotice(plain(QStringLiteral("三")));
        }
        QVERIFY(left.isNull());
    }

    void openNoticesStandOneAboveTheOther()
    {
        // Three notices at once rest one above the other, none covering another; when the lowest
        // has left, the next notice takes its place instead of piling up higher.
        NoticeBoard board;
        board.setTimings(1, 60000);
        QList<QPointer<SlideInNotice>> shown;
        // The middle text has three lines, so the notices differ in height and a fixed step per
        // notice would not pass.
        for (const QString &text : {QStringLiteral("一"), QStringLiteral("二\n第二行\n第三行"), QStringLiteral("三")})
            shown << board.showNotice(plain(text));
        for (const auto &n : std::as_const(shown))
            QTRY_COMPARE(n->phase(), SlideInNotice::Phase::Staying);
        // Compares each pair once, 0-1, 0-2 and 1-2, after checking that the notice has reached
        // its resting place.
        for (int i = 0; i < shown.size(); ++i) {
            QCOMPARE(shown[i]->y(), shown[i]->restingY());
            for (int j = i + 1; j < shown.size(); ++j)
                QVERIFY2(!shown[i]->frameGeometry().intersects(shown[j]->frameGeometry()),
                         qPrintable(QStringLiteral("%1 and %2 overlap").arg(i).arg(j)));
        }
        // Offsets count upwards from the bottom edge: the lowest notice has 0, and each next one
        // starts no lower than the offset plus the height of the one beneath.
        QCOMPARE(shown[0]->stackOffset(), 0);
        QVERIFY(shown[1]->stackOffset() >= shown[0]->height());
        QVERIFY(shown[2]->stackOffset() >= shown[1]->stackOffset() + shown[1]->height());

        // Deleted directly, without passing through its leaving phase; the board must still see
        // that the lowest place is free.
        delete shown[0].data();
        const QPointer<SlideInNotice> next = board.showNotice(plain(QStringLiteral("四")));
        QCOMPARE(next->stackOffset(), 0);
        board.closeAll();
    }

    // --- Announcement window ---------------------------------------------------------------------

    void announcementWindowShowsAndConfirms_data() { engines(); }
    void announcementWindowShowsAndConfirms()
    {
        QFETCH(QString, engine);
        NoticeFixture f(engine, QStringLiteral("annwin"));
        const QString title = QStringLiteral("凱泓宇--商流協作共享網");
        // With no announcement stored this must return false without opening a window, since no
        // callback is queued yet to close one.
        QVERIFY(!AnnouncementWindow::showIfAny(title, f.central()));

        Msg m;
        m.type = QStringLiteral("T");
        m.key = QStringLiteral("T1");
        m.desc = QStringLiteral("系統維護");
        f.addMsg(m);

        bool sawWindow = false;
        // showIfAny() blocks in the window's own event loop, so the checks are queued beforehand
        // and run there.
        QTimer::singleShot(0, this, [&] {
            auto *w = qobject_cast<AnnouncementWindow *>(QApplication::activeModalWidget());
            QVERIFY(w);
            // A failed check inside the lambda only leaves the lambda. The flag lets the outer
            // function tell whether the window was really reached.
            sawWindow = true;
            QCOMPARE(w->windowTitle(), title);
            QCOMPARE(w->accessibleName(), title);
            QVERIFY(w->headingText().startsWith(QStringLiteral("系統通告")));
            // Each step moves two characters from the front to the end: after one the heading
            // starts with 通告, after two the whole 系統通告 stands at the end.
            w->scrollHeading();
            QVERIFY(w->headingText().startsWith(QStringLiteral("通告")));
            w->scrollHeading();
            QVERIFY(w->headingText().endsWith(QStringLiteral("系統通告")));
            auto *subject = w->findChild<QLineEdit *>(QStringLiteral("subjectField"));
            auto *body = w->findChild<QPlainTextEdit *>(QStringLiteral("bodyField"));
            QVERIFY(subject && body);
            QCOMPARE(subject->text(), QStringLiteral("系統維護"));
            QCOMPARE(body->toPlainText(), QStringLiteral("系統維護 內容"));
            QVERIFY(subject->isReadOnly() && body->isReadOnly());
            QCOMPARE(subject->accessibleName(), QStringLiteral("主旨"));
            auto *ok = w->findChild<QPushButton *>(QStringLiteral("confirmButton"));
            QVERIFY(ok);
            QCOMPARE(ok->text(), QStringLiteral("確認"));
            // The click ends the modal loop and lets showIfAny() return.
            QTest::mouseClick(ok, Qt::LeftButton);
        });
        QVERIFY(AnnouncementWindow::showIfAny(title, f.central()));
        QVERIFY(sawWindow);
        const QSqlRecord r = f.msgRow(QStringLiteral("T"), QStringLiteral("T1"));
        QCOMPARE(Db::text(r.value("recv_code")), QStringLiteral("Y"));
        QCOMPARE(Db::text(r.value("read_ok")), QStringLiteral("Y"));
        // The confirmed row no longer counts, so a second call finds nothing and does not block.
        QVERIFY(!AnnouncementWindow::showIfAny(title, f.central()));
    }

    // --- Text viewer -----------------------------------------------------------------------------

    void textViewerReadsUtf8AndBig5_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        const QString text = QStringLiteral("企業e化遠景\n第二行");
        // Big5 is not one of Qt's built-in encodings; the name needs a Qt build whose converters
        // know it, such as one with ICU.
        QStringEncoder big5("Big5");
        QTest::newRow("utf-8") << text.toUtf8() << text;
        QTest::newRow("big5 from the old PCs") << QByteArray(big5.encode(text)) << text;
        // An empty file is a successful read of an empty text, unlike a missing file, which gives
        // no result at all.
        QTest::newRow("empty file") << QByteArray() << QString();
    }
    void textViewerReadsUtf8AndBig5()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("vision.txt"));
        QFile file(path);
        // Opened without the Text flag, so the bytes reach the disk unchanged, with no newline
        // translation.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        // Only the path is passed: the reader has to tell the encoding from the bytes themselves.
        const auto read = TextViewer::readText(path);
        QVERIFY(read);
        QCOMPARE(*read, text);
    }

    void textViewerShowsAFileOrNothing()
    {
        QVERIFY(!TextViewer::readText(QStringLiteral("c:\\ravo\\pub\\proj\\沒有這個檔.txt")));
        // A missing file must be refused before a window opens, because nothing is queued here to
        // close it.
        QVERIFY(!TextViewer::showFile(QStringLiteral("c:\\ravo\\pub\\proj\\沒有這個檔.txt")));

        // A Windows path of the programs lands under the scratch root.
        const QString winPath = QStringLiteral("c:\\ravo\\pub\\proj\\企業e化遠景.txt");
        // Writing goes through the mapped path, whose folder must exist by now for the open to
        // succeed.
        QFile file(WinPath::mapForWriting(winPath));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("願景").toUtf8());
        file.close();
        bool sawViewer = false;
        QTimer::singleShot(0, this, [&] {
            auto *v = qobject_cast<TextViewer *>(QApplication::activeModalWidget());
            QVERIFY(v);
            sawViewer = true;
            QCOMPARE(v->text(), QStringLiteral("願景"));
            auto *memo = v->findChild<QPlainTextEdit *>(QStringLiteral("textMemo"));
            QVERIFY(memo && memo->isReadOnly());
            auto *leave = v->findChild<QPushButton *>(QStringLiteral("leaveButton"));
            QVERIFY(leave);
            // text() returns the ampersand as well; it marks X as the shortcut key.
            QCOMPARE(leave->text(), QStringLiteral("離開&X"));
            QTest::mouseClick(leave, Qt::LeftButton);
        });
        // Takes the unmapped Windows path, so this passes only if the viewer does the same mapping
        // itself.
        QVERIFY(TextViewer::showFile(winPath));
        QVERIFY(sawViewer);
    }
};

// The class is declared in a source file, so its moc output has to be included below the class for
// the slots to be found.
QTEST_MAIN(TestNoticeWidgets)
#include "tst_noticewidgets.moc"
