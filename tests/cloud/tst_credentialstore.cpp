#include "cloud/credentialstore.h"
#include "tests/support/fileaccess.h"
#include "tests/support/files.h"
#include "tests/support/testbroker.h"
#include "tests/support/testmain.h"

#include <QSslKey>

class TestCredentialStore : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_store.removeCredentials(); }

    void theKeyFileIsEncryptedAndPrivateAndInvalidInputChangesNothing()
    {
        QString error;
        QVERIFY(m_store.storeIssuedCredentials(m_issued.cert, m_issued.key, error));
        QVERIFY(readFile(m_store.keyFilePath())
                    .startsWith("-----BEGIN RSA PRIVATE KEY-----\nProc-Type: 4,ENCRYPTED"));
        for (const QString &path : {m_store.keyFilePath(), m_store.certFilePath()}) {
            QVERIFY(isPrivate(path));
        }
        QCOMPARE(qstrlen(CredentialStore::passPhrase().constData()), 42U); // stops at a NUL
        const QByteArray key = m_store.keyDer();
        QVERIFY(!m_store.storeKeyDer("rubbish"));
        QVERIFY(!m_store.storeCertificateDer(key));
        QCOMPARE(m_store.keyDer(), key);
        QCOMPARE(m_store.keyStatus(), CredentialStore::Ok);
        QCOMPARE(m_store.certStatus(), CredentialStore::Ok);
    }

    void invalidCredentialsAreRejectedAtTheirStep()
    {
        QString error;
        QVERIFY(!m_store.storeIssuedCredentials(m_issued.cert, m_issued.cert, error));
        QCOMPARE(error, QString("Key is invalid"));
        QCOMPARE(m_store.keyStatus(), CredentialStore::FileMissing);
        QVERIFY(!m_store.storeIssuedCredentials(m_issued.key, m_issued.key, error));
        QCOMPARE(error, QString("Invalid certificate file"));
        QCOMPARE(m_store.keyStatus(), CredentialStore::Ok);
        QCOMPARE(m_store.certStatus(), CredentialStore::FileMissing);
        QVERIFY(QDir().mkpath(m_store.certFilePath())); // a folder in the file's place
        QVERIFY(!m_store.storeIssuedCredentials(m_issued.cert, m_issued.key, error));
        QCOMPARE(error, QString("Cannot save the certificate to disk"));
        QVERIFY(QDir().rmdir(m_store.certFilePath()));
    }

    void aFileWithoutAReadableKeyIsInvalid()
    {
        const QSslKey key(m_issued.key, QSsl::Rsa);
        for (const QByteArray &text : {key.toPem("another phrase"), QByteArray(), m_issued.cert}) {
            QVERIFY(writeFile(m_store.keyFilePath(), text));
            QCOMPARE(m_store.keyStatus(), CredentialStore::CryptoInv);
        }
    }

    // Each row: certificate, key, and a word of the fault; none for a good pair.
    void faultsOfTheStoredPairAreTold()
    {
        TestBroker authority;
        const auto other = authority.issue("other");
        const auto expired = authority.issue("gateway", -1);
        const std::tuple<QByteArray, QByteArray, const char *> rows[] = {
            {m_issued.cert, m_issued.key, ""},
            {m_issued.cert, other.key, "another"},
            {expired.cert, expired.key, "expired"}};
        QVERIFY(m_store.fault().cause.contains("missing"));
        for (const auto &[cert, key, word] : rows) {
            QString error;
            QVERIFY(m_store.storeIssuedCredentials(cert, key, error));
            const QString cause = m_store.fault().cause;
            QVERIFY2(*word ? cause.contains(word) : cause.isEmpty(), qPrintable(cause));
        }
        QVERIFY(writeFile(m_store.certFilePath(), "rubbish"));
        QVERIFY(m_store.fault().cause.contains("damaged"));
    }

private:
    CredentialStore m_store;
    const TestBroker::Credentials m_issued = TestBroker().issue("gateway");
};

KVG_TEST_MAIN(TestCredentialStore)
#include "tst_credentialstore.moc"
