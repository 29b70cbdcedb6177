/*
 * Checks the SupportedFileTypes registry: empty before Initialize, then exactly the Any and Text
 * types in that order, with fixed field values, a lookup by display name in any letter case,
 * file-name matching, and two filter strings. The registry is static, so the first test must run
 * before any call to Initialize, and every later test calls Initialize itself so it can run alone;
 * a repeated call must not add entries twice. The last test passes DialogFilter to Qt's own
 * widget-based file dialog over a temporary folder and reads back the names the dialog shows.
 */
#include "core/SupportedFileTypes.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>

class TestSupportedFileTypes : public QObject
{
    Q_OBJECT
private slots:
    // Runs first: nothing exists before the set is built.
    void emptyBeforeInitialize()
    {
        // This holds only because this slot is declared first and Qt Test runs slots in
        // declaration order.
        QCOMPARE(SupportedFileTypes::Any(), nullptr);
        QCOMPARE(SupportedFileTypes::Text(), nullptr);
        QVERIFY(SupportedFileTypes::AllFileTypes().isEmpty());
    }

    void twoTypesInOrder()
    {
        SupportedFileTypes::Initialize();
        SupportedFileTypes::Initialize(); // a second run must not list the types twice
        const auto &all = SupportedFileTypes::AllFileTypes();
        QCOMPARE(all.size(), 2);
        QCOMPARE(all.at(0), SupportedFileTypes::Any());
        QCOMPARE(all.at(1), SupportedFileTypes::Text());
    }

    void allFilterText()
    {
        const QString expected = QStringLiteral("All Files (*.*);Text Files (*.txt)");
        // All joins the display names with a single semicolon: 15 characters for "All Files
        // (*.*)", 1 for the separator and 18 for "Text Files (*.txt)" give 34.
        QCOMPARE(SupportedFileTypes::All(), expected);
        QCOMPARE(SupportedFileTypes::All().size(), 34);
    }

    void fields_data()
    {
        QTest::addColumn<bool>("text");
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<QString>("extensions");
        QTest::addColumn<QString>("typeCode");
        QTest::addColumn<QString>("conformsTo");
        QTest::addColumn<QString>("uti");
        // Any lists the bare pattern "*" with empty conformsTo and UTI, while Text carries "*.txt"
        // and both identifiers.
        QTest::newRow("any") << false << QStringLiteral("All Files (*.*)") << QStringLiteral("*")
                             << QStringLiteral("????") << QString() << QString();
        QTest::newRow("text") << true << QStringLiteral("Text Files (*.txt)")
                              << QStringLiteral("*.txt") << QStringLiteral("TEXT")
                              << QStringLiteral("public.data, public.content")
                              << QStringLiteral("public.text");
    }

    void fields()
    {
        QFETCH(bool, text);
        QFETCH(QString, displayName);
        QFETCH(QString, extensions);
        QFETCH(QString, typeCode);
        QFETCH(QString, conformsTo);
        QFETCH(QString, uti);
        SupportedFileTypes::Initialize();
        const FileType *type = text ? SupportedFileTypes::Text() : SupportedFileTypes::Any();
        QVERIFY(type);
        QCOMPARE(type->displayName, displayName);
        QCOMPARE(type->extensions, extensions);
        QCOMPARE(type->typeCode, typeCode);
        // The creator code, an empty MIME type and the imported flag are the same for both types.
        QCOMPARE(type->creatorCode, QStringLiteral("????"));
        QVERIFY(type->mimeType.isEmpty());
        QVERIFY(type->imported);
        QCOMPARE(type->conformsTo, conformsTo);
        QCOMPARE(type->uniformTypeIdentifier, uti);
        // Drops and filters find the type by the name the user reads, in any letter case.
        QCOMPARE(SupportedFileTypes::ByName(displayName.toUpper()), type);
    }

    void unknownNameFindsNothing()
    {
        SupportedFileTypes::Initialize();
        // A name that is not registered yields null rather than a nearby type.
        QCOMPARE(SupportedFileTypes::ByName(QStringLiteral("Image Files (*.png)")), nullptr);
    }

    void matches_data()
    {
        QTest::addColumn<bool>("text");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("expected");
        // Any accepts every name, even one with no dot or only a leading dot.
        QTest::newRow("any: no dot") << false << QStringLiteral("Makefile") << true;
        QTest::newRow("any: two dots") << false << QStringLiteral("backup.tar.gz") << true;
        QTest::newRow("any: hidden") << false << QStringLiteral(".profile") << true;
        QTest::newRow("text: txt") << true << QStringLiteral("notes.txt") << true;
        QTest::newRow("text: upper case") << true << QStringLiteral("NOTES.TXT") << true;
        // Text needs ".txt" at the very end in any letter case: a bare "txt" lacks the dot, and
        // "notes.txt.bak" ends in something else.
        QTest::newRow("text: no dot") << true << QStringLiteral("Makefile") << false;
        QTest::newRow("text: txt inside") << true << QStringLiteral("notes.txt.bak") << false;
        QTest::newRow("text: bare word") << true << QStringLiteral("txt") << false;
        QTest::newRow("text: other") << true << QStringLiteral("picture.png") << false;
    }

    void matches()
    {
        QFETCH(bool, text);
        QFETCH(QString, fileName);
        QFETCH(bool, expected);
        SupportedFileTypes::Initialize();
        const FileType *type = text ? SupportedFileTypes::Text() : SupportedFileTypes::Any();
        QCOMPARE(type->matches(fileName), expected);
    }

    void dialogFilterString()
    {
        SupportedFileTypes::Initialize();
        // Each entry is the display name followed by its own pattern in parentheses, and entries
        // are joined by the double semicolon Qt's dialogs split on, unlike the single one in All.
        QCOMPARE(SupportedFileTypes::DialogFilter(),
                 QStringLiteral("All Files (*.*) (*);;Text Files (*.txt) (*.txt)"));
    }

    // What the user sees in Qt's own file dialog with this filter: the display names only,
    // and under "All Files" also a file without a dot.
    void dialogFilterInFileDialog_data()
    {
        QTest::addColumn<int>("filterIndex");
        QTest::addColumn<QString>("shownName");
        QTest::addColumn<QStringList>("files");
        // Makefile shows under All Files because the pattern actually used is "*", not the "*.*"
        // in the display name.
        QTest::newRow("all") << 0 << QStringLiteral("All Files (*.*)")
                             << QStringList { QStringLiteral("Makefile"),
                                              QStringLiteral("data.bin"),
                                              QStringLiteral("notes.txt") };
        QTest::newRow("text") << 1 << QStringLiteral("Text Files (*.txt)")
                              << QStringList { QStringLiteral("notes.txt") };
    }

    void dialogFilterInFileDialog()
    {
        QFETCH(int, filterIndex);
        QFETCH(QString, shownName);
        QFETCH(QStringList, files);
        SupportedFileTypes::Initialize();

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        for (const char *name : { "Makefile", "data.bin", "notes.txt" }) {
            QFile file(dir.filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }

        QFileDialog dialog(nullptr, QString(), dir.path());
        // The widget-based dialog is needed so its child widgets named fileTypeCombo and listView
        // can be found.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        // Hiding details strips the last parenthesized pattern, so "All Files (*.*) (*)" is shown
        // as "All Files (*.*)".
        dialog.setOption(QFileDialog::HideNameFilterDetails);
        dialog.setNameFilter(SupportedFileTypes::DialogFilter());
        dialog.show();

        auto *combo = dialog.findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
        QVERIFY(combo);
        QCOMPARE(combo->count(), 2);
        QCOMPARE(combo->itemText(filterIndex), shownName);
        // The filter is selected by its full string taken from nameFilters, not by the shortened
        // text in the combo.
        dialog.selectNameFilter(dialog.nameFilters().at(filterIndex));

        auto *list = dialog.findChild<QListView *>(QStringLiteral("listView"));
        QVERIFY(list);
        auto shown = [list] {
            QStringList names;
            const QModelIndex root = list->rootIndex();
            for (int row = 0; row < list->model()->rowCount(root); ++row)
                names.append(list->model()->index(row, 0, root).data().toString());
            // Sorting makes the comparison independent of the order the model lists files in.
            names.sort();
            return names;
        };
        // The dialog reads the folder in the background.
        QTRY_COMPARE(shown(), files);
    }
};

QTEST_MAIN(TestSupportedFileTypes)
#include "tst_supportedfiletypes.moc"
