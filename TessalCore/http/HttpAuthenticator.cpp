/*
 * Picks the strongest answerable challenge and builds Authorization fields from it. choose() ranks
 * the challenges and copies the winner's parameters into an authenticator; authorization() then
 * formats Basic directly or goes through digestAuthorization(), which hashes with
 * digestResponse(). With a qop, each digest field advances the nonce count, so authorization()
 * changes the object and calls on one authenticator must not overlap.
 */
#include "TessalCore/http/HttpAuthenticator.h"

#include "TessalCore/http/HttpAuthChallenge.h"
#include "TessalCore/http/NetworkError.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

namespace {

// Null for an algorithm that cannot be computed here, which makes choose() pass the challenge
// over. The session suffix is cut off first, so "SHA-256-sess" gives SHA-256; digestResponse()
// handles the suffix itself.
const EVP_MD* digestFor(const QByteArray& algorithm)
{
    const QByteArray base = algorithm.toUpper().chopped(algorithm.toUpper().endsWith("-SESS") ? 5 : 0);
    if (base == "MD5")
        return EVP_md5();
    if (base == "SHA-256")
        return EVP_sha256();
    return nullptr;
}

// Lower-case hex text rather than raw bytes, because the digest formulas feed one hash into the
// next in that form.
QByteArray hashHex(const EVP_MD* md, const QByteArray& input)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(input.constData(), size_t(input.size()), digest, &size, md, nullptr);
    return QByteArray(reinterpret_cast<const char*>(digest), int(size)).toHex();
}

// "auth" when offered; empty when the server names no qop (RFC 2069);
// nullopt when it offers only what the client does not do (auth-int).
std::optional<QByteArray> qopFor(const HttpAuthChallenge& challenge)
{
    const auto offered = challenge.parameters.constFind("qop");
    if (offered == challenge.parameters.constEnd())
        return QByteArray();
    for (const QByteArray& option : offered->split(',')) {
        if (option.trimmed().toLower() == "auth")
            return QByteArrayLiteral("auth");
    }
    return std::nullopt;
}

QByteArray quoted(const QByteArray& value)
{
    QByteArray escaped = value;
    // Backslashes go first: the other way round, those added before quotes would be doubled. The
    // value a"b becomes "a\"b".
    escaped.replace('\\', "\\\\").replace('"', "\\\"");
    return '"' + escaped + '"';
}

}  // namespace

HttpAuthenticator::HttpAuthenticator(Scheme scheme, HttpCredentials credentials)
    : m_scheme(scheme)
    , m_credentials(std::move(credentials))
{
}

std::optional<HttpAuthenticator> HttpAuthenticator::choose(const QList<HttpAuthChallenge>& challenges,
                                                           const HttpCredentials& credentials)
{
    const HttpAuthChallenge* best = nullptr;
    int bestRank = 0;
    bool basicOffered = false;
    for (const HttpAuthChallenge& challenge : challenges) {
        int rank = 0;
        // Without a nonce or a usable qop the rank stays 0, so a weaker scheme can still win. An
        // absent qop counts as usable, since qopFor() then returns an empty value, not nullopt.
        if (challenge.scheme == "digest" && challenge.parameters.contains("nonce") && qopFor(challenge)) {
            const QByteArray algorithm = challenge.parameters.value("algorithm", "MD5");
            // Ranks: SHA-256 is 3, MD5 is 2 and Basic is 1; a session variant ranks like its base
            // algorithm.
            if (const EVP_MD* md = digestFor(algorithm))
                rank = md == EVP_sha256() ? 3 : 2;
        } else if (challenge.scheme == "basic") {
            // Noted even when Basic may not be used, to tell a refusal to send the password
            // readably from having no known scheme.
            basicOffered = true;
            if (credentials.origin.isTls() || credentials.allowBasicOverPlainHttp)
                rank = 1;
        }
        // Strictly greater, so among equals the server's first challenge wins.
        if (rank > bestRank) {
            best = &challenge;
            bestRank = rank;
        }
    }
    if (!best) {
        if (basicOffered)
            throw NetworkError(NetworkError::Code::userAuthenticationRequired, credentials.origin.host,
                               QStringLiteral("the server takes only Basic authentication, which would send "
                                              "it readable over plain HTTP"));
        return std::nullopt;
    }
    if (best->scheme == "basic")
        return HttpAuthenticator(Scheme::basic, credentials);
    HttpAuthenticator digest(Scheme::digest, credentials);
    digest.m_realm = best->parameters.value("realm");
    digest.m_nonce = best->parameters.value("nonce");
    digest.m_opaque = best->parameters.value("opaque");
    digest.m_algorithm = best->parameters.value("algorithm", "MD5");
    // Has a value here, because a digest challenge gets a rank only when qopFor() returned one.
    digest.m_qop = *qopFor(*best);
    return digest;
}

QByteArray HttpAuthenticator::authorization(const QByteArray& method, const QByteArray& target)
{
    if (m_scheme == Scheme::digest)
        return digestAuthorization(method, target);
    const QByteArray pair = m_credentials.user.toUtf8() + ':' + m_credentials.password.toUtf8();
    return "Basic " + pair.toBase64();
}

QByteArray HttpAuthenticator::digestAuthorization(const QByteArray& method, const QByteArray& target)
{
    QByteArray clientNonce;
    QByteArray nonceCount;
    if (!m_qop.isEmpty()) {
        unsigned char random[16];
        RAND_bytes(random, sizeof random);
        clientNonce = QByteArray(reinterpret_cast<const char*>(random), sizeof random).toHex();
        // Eight hex digits, counted from 1 for this nonce: the first request sends 00000001, the
        // tenth 0000000a.
        nonceCount = QByteArray::number(++m_nonceCount, 16).rightJustified(8, '0');
    }
    // The count and client nonce hashed here must be the very ones sent below, or the server
    // computes a different response.
    const QByteArray response
        = digestResponse(m_algorithm, m_credentials.user, m_realm, m_credentials.password, m_nonce,
                         nonceCount, clientNonce, m_qop, method, target);
    QByteArray field = "Digest username=" + quoted(m_credentials.user.toUtf8()) + ", realm=" + quoted(m_realm)
        + ", nonce=" + quoted(m_nonce) + ", uri=" + quoted(target) + ", algorithm=" + m_algorithm
        + ", response=" + quoted(response);
    // The qop and nc values go unquoted, as the Digest syntax requires, while cnonce is a quoted
    // string.
    if (!m_qop.isEmpty())
        field += ", qop=" + m_qop + ", nc=" + nonceCount + ", cnonce=" + quoted(clientNonce);
    if (!m_opaque.isEmpty())
        field += ", opaque=" + quoted(m_opaque);
    return field;
}

QByteArray HttpAuthenticator::digestResponse(const QByteArray& algorithm, const QString& user,
                                             const QByteArray& realm, const QString& password,
                                             const QByteArray& nonce, const QByteArray& nonceCount,
                                             const QByteArray& clientNonce, const QByteArray& qop,
                                             const QByteArray& method, const QByteArray& uri)
{
    const EVP_MD* md = digestFor(algorithm);
    Q_ASSERT(md);
    QByteArray ha1 = hashHex(md, user.toUtf8() + ':' + realm + ':' + password.toUtf8());
    // The session form binds the password hash to both nonces, so ha1 changes with each new client
    // nonce.
    if (algorithm.toUpper().endsWith("-SESS"))
        ha1 = hashHex(md, ha1 + ':' + nonce + ':' + clientNonce);
    const QByteArray ha2 = hashHex(md, method + ':' + uri);
    if (qop.isEmpty())
        return hashHex(md, ha1 + ':' + nonce + ':' + ha2);
    return hashHex(md, ha1 + ':' + nonce + ':' + nonceCount + ':' + clientNonce + ':' + qop + ':' + ha2);
}
