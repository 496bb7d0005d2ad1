#include "cloud/credentialstore.h"
#include "tests/support/testbroker.h"
#include "tests/support/testmain.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslKey>

class TestCredentialStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        TestBroker authority;
        m_issued = authority.issue("gateway");
        QVERIFY(!m_issued.cert.isEmpty());
    }
    void init() { m_store.removeCredentials(); }

    void theKeyIsStoredEncryptedAndForTheUserAlone()
    {
        QString error;
        QVERIFY(m_store.storeIssuedCredentials(m_issued.cert, m_issued.key, error));
        QCOMPARE(m_store.keyStatus(), CredentialStore::Ok);
        QCOMPARE(m_store.certStatus(), CredentialStore::Ok);
        const QByteArray file = contents(m_store.keyFilePath());
        QVERIFY(file.startsWith("-----BEGIN RSA PRIVATE KEY-----\nProc-Type: 4,ENCRYPTED"));
        for (const QString &path : {m_store.keyFilePath(), m_store.certFilePath()}) {
            QCOMPARE(QFile::permissions(path) & (QFile::ReadGroup | QFile::WriteGroup |
                                                 QFile::ReadOther | QFile::WriteOther),
                     QFile::Permissions());
        }
        const QByteArray phrase = CredentialStore::passPhrase();
        QCOMPARE(phrase.size(), 42);
        QVERIFY(!phrase.contains('\0'));
        QVERIFY(std::any_of(phrase.begin(), phrase.end(), [](char c) { return c < 0; }));
    }

    void aBadReplyIsRefusedStepByStep_data()
    {
        QTest::addColumn<bool>("goodKey");
        QTest::addColumn<bool>("goodCert");
        QTest::addColumn<QString>("blocked"); // a folder stands in this file's place
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("keyStatus");
        QTest::newRow("key") << false << true << ""
                             << "Key is invalid" << int(CredentialStore::FileMissing);
        QTest::newRow("certificate") << true << false << ""
                                     << "Invalid certificate file" << int(CredentialStore::Ok);
        QTest::newRow("key file") << true << true << "kvgatew.key"
                                  << "Cannot save the key to disk"
                                  << int(CredentialStore::FileCorrupt);
        QTest::newRow("certificate file")
            << true << true << "kvgatew.cert"
            << "Cannot save the certificate to disk" << int(CredentialStore::Ok);
    }
    void aBadReplyIsRefusedStepByStep()
    {
        QFETCH(bool, goodKey);
        QFETCH(bool, goodCert);
        QFETCH(QString, blocked);
        const QString folder = QFileInfo(m_store.keyFilePath()).path() + '/';
        if (!blocked.isEmpty()) {
            QVERIFY(QDir().mkpath(folder + blocked));
        }
        QString error;
        QVERIFY(!m_store.storeIssuedCredentials(goodCert ? m_issued.cert : m_issued.key,
                                                goodKey ? m_issued.key : m_issued.cert, error));
        QTEST(error, "expected");
        QTEST(int(m_store.keyStatus()), "keyStatus");
        QVERIFY(m_store.certStatus() != CredentialStore::Ok);
        if (!blocked.isEmpty()) {
            QVERIFY(QDir().rmdir(folder + blocked));
        }
    }

    void aForeignOrEmptyFileIsNoKey()
    {
        const QSslKey key(m_issued.key, QSsl::Rsa);
        for (const QByteArray &text : {key.toPem("another phrase"), QByteArray(), m_issued.cert}) {
            QFile file(m_store.keyFilePath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(text);
            file.close();
            QCOMPARE(m_store.keyStatus(), CredentialStore::CryptoInv);
            QVERIFY(m_store.keyDer().isEmpty());
        }
    }

    void derGoesRoundAndRubbishTouchesNothing()
    {
        QString error;
        QVERIFY(m_store.storeIssuedCredentials(m_issued.cert, m_issued.key, error));
        const QByteArray key = m_store.keyDer();
        const QByteArray cert = m_store.certificateDer();
        QCOMPARE(QSslKey(key, QSsl::Rsa, QSsl::Der).toPem(),
                 QSslKey(m_issued.key, QSsl::Rsa).toPem());
        QVERIFY(!m_store.storeKeyDer("rubbish"));
        QVERIFY(!m_store.storeCertificateDer(key));
        QCOMPARE(m_store.keyDer(), key);
        m_store.removeCredentials();
        m_store.removeCredentials(); // missing files are no error
        QCOMPARE(m_store.keyStatus(), CredentialStore::FileMissing);
        QVERIFY(m_store.storeKeyDer(key) && m_store.storeCertificateDer(cert));
        QCOMPARE(m_store.keyDer(), key);
        QCOMPARE(m_store.certificateDer(), cert);
    }

private:
    static QByteArray contents(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    CredentialStore m_store;
    TestBroker::Credentials m_issued;
};

KVG_TEST_MAIN(TestCredentialStore)
#include "tst_credentialstore.moc"
