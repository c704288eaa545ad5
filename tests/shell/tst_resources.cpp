// The pictures and the click sound.

#include "shell/AppEnvironment.h"
#include "shell/AppResources.h"

#include <QFile>
#include <QSoundEffect>
#include <QTemporaryDir>
#include <QtTest>

using Accessor = QPixmap* (*)();
// Registering the function-pointer type lets it be used as a QTest data column and read back with
// QFETCH.
Q_DECLARE_METATYPE(Accessor)

class TestResources : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void compiledPictures_data();
    void compiledPictures();
    void missingPictureIsTriedAgain();
    void compiledSound();
    void soundIsTriedOnce_data();
    void soundIsTriedOnce();

private:
    // Serves as the resource folder in tests that point AppEnvironment at it. It lives as long as
    // the test object, so cleanup only empties it.
    QTemporaryDir mFolder;
};

// Cached pictures and sound are cleared so that each test sees the accessors' first call. With
// AppEnvironment reset, no resource folder is set.
void TestResources::init()
{
    AppResources::ResetForTests();
    AppEnvironment::reset();
}

// Emptying the folder keeps a file copied by one test from being found by the next.
void TestResources::cleanup()
{
    AppResources::ResetForTests();
    AppEnvironment::reset();
    for (const QString& name : QDir(mFolder.path()).entryList(QDir::Files))
        QFile::remove(mFolder.filePath(name));
}

void TestResources::compiledPictures_data()
{
    QTest::addColumn<Accessor>("accessor");
    QTest::addColumn<QSize>("size");
    // The plus/minus control is 45x20, split at x = 23.
    QTest::newRow("picadd") << Accessor(picadd) << QSize(23, 20);
    QTest::newRow("picadddisabled") << Accessor(picadddisabled) << QSize(23, 20);
    QTest::newRow("picaddpressed") << Accessor(picaddpressed) << QSize(23, 20);
    QTest::newRow("picremove") << Accessor(picremove) << QSize(22, 20);
    QTest::newRow("picremovedisabled") << Accessor(picremovedisabled) << QSize(22, 20);
    QTest::newRow("picremovepressed") << Accessor(picremovepressed) << QSize(22, 20);
    QTest::newRow("GreenTick") << Accessor(GreenTick) << QSize(32, 32);
    QTest::newRow("RedMinus") << Accessor(RedMinus) << QSize(32, 32);
    QTest::newRow("FavoriteOff") << Accessor(FavoriteOff) << QSize(25, 25);
    QTest::newRow("FavoriteOn") << Accessor(FavoriteOn) << QSize(25, 25);
    QTest::newRow("Bulb48") << Accessor(Bulb48) << QSize(48, 48);
    QTest::newRow("Con48") << Accessor(Con48) << QSize(48, 48);
    QTest::newRow("Pro48") << Accessor(Pro48) << QSize(48, 48);
    QTest::newRow("App48") << Accessor(App48) << QSize(48, 48);
    QTest::newRow("prefs32") << Accessor(prefs32) << QSize(32, 32);
}

void TestResources::compiledPictures()
{
    QFETCH(Accessor, accessor);
    QFETCH(QSize, size);
    QPixmap* first = accessor();
    QVERIFY(first);
    QCOMPARE(first->size(), size);
    QVERIFY(first->hasAlphaChannel());
    // A second call returns the same pointer, so the picture is loaded once and kept.
    QCOMPARE(accessor(), first);
}

// With the folder empty, each call returns null and caches nothing. That is why a file copied in
// afterwards is still loaded.
void TestResources::missingPictureIsTriedAgain()
{
    AppEnvironment::setResourceFolder(mFolder.path());
    QCOMPARE(GreenTick(), nullptr);
    QCOMPARE(GreenTick(), nullptr);

    QVERIFY(QFile::copy(QStringLiteral(":/resources/GreenTick.png"), mFolder.filePath(QStringLiteral("GreenTick.png"))));
    QPixmap* loaded = GreenTick();
    QVERIFY(loaded);
    QCOMPARE(loaded->size(), QSize(32, 32));

    // Kept: the file is not read again.
    QVERIFY(QFile::remove(mFolder.filePath(QStringLiteral("GreenTick.png"))));
    QCOMPARE(GreenTick(), loaded);
    // Loading GreenTick loaded nothing else, and there is no RedMinus file in the folder.
    QCOMPARE(RedMinus(), nullptr);  // each picture is its own
}

void TestResources::compiledSound()
{
    QSoundEffect* pop = Pop();
    QVERIFY(pop);
    QCOMPARE(Pop(), pop);
    QCOMPARE(pop->source(), QUrl(QStringLiteral("qrc:/resources/Pop.wav")));
    // The sound decodes (with or without an audio device to play it on).
    QTRY_VERIFY_WITH_TIMEOUT(pop->status() != QSoundEffect::Loading && pop->status() != QSoundEffect::Null, 60000);
    QCOMPARE(pop->status(), QSoundEffect::Ready);
}

void TestResources::soundIsTriedOnce_data()
{
    QTest::addColumn<QByteArray>("firstContent");  // empty: no file at the first call
    QTest::newRow("missing") << QByteArray();
    QTest::newRow("not a sound") << QByteArray("just some text, not a sound");
}

// Unlike pictures, the sound is looked for only once. After a first call fails on a missing or
// unreadable file, a valid file copied in later still gives null.
void TestResources::soundIsTriedOnce()
{
    QFETCH(QByteArray, firstContent);
    AppEnvironment::setResourceFolder(mFolder.path());
    const QString path = mFolder.filePath(QStringLiteral("Pop.wav"));
    if (!firstContent.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(firstContent);
    }
    QCOMPARE(Pop(), nullptr);

    QFile::remove(path);
    QVERIFY(QFile::copy(QStringLiteral(":/resources/Pop.wav"), path));
    QCOMPARE(Pop(), nullptr);
}

QTEST_MAIN(TestResources)

#include "tst_resources.moc"
