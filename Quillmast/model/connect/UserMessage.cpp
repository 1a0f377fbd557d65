/*
 * Rethrows a captured exception so that the catch clauses can sort it by type and fetch its text,
 * with a fixed text for types they do not name.
 */
#include "Quillmast/model/connect/UserMessage.h"

#include "Quillmast/model/connections/KeychainError.h"
#include "Quillmast/model/platform/Keychain.h"
#include "TessalCore/core/TessalError.h"

QString userMessage(const std::exception_ptr& error)
{
    try {
        // The pointer must not be null: rethrowing a null one is undefined.
        std::rethrow_exception(error);
    } catch (const TessalError& tessal) {
        return tessal.errorDescription();
    } catch (const KeychainError& keychain) {
        return keychain.errorDescription();
    } catch (const KeychainException& keychain) {
        return keychain.message();
    } catch (const std::exception& other) {
        return QString::fromLocal8Bit(other.what());
    } catch (...) {
    }
    return QStringLiteral("Unknown error");
}
