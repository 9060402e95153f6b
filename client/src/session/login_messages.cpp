/*
 * Turns a login error code into a text for the player in two steps. login_message_texts picks one
 * language's row from a constant table, and localized_login_message picks one entry of that row
 * and returns it as a new string. The steps are joined only by column order, so the table, the
 * code list and the fixed indexes 7, 8 and 9 have to change together. No mutable state is kept
 * between calls.
 */
#include "session/login_messages.hpp"

namespace yeln_client::net::login_flow {

namespace {

// Rows are found by the numeric language code alone, so their order has to equal the values of
// DfmLanguageCode. The size comes from COUNT: a surplus row does not compile, but a missing one
// would be filled with ten empty views and show blank messages. The views point at string literals
// and stay valid for the whole run.
constexpr std::array<LoginMessageTexts, yeln_dfm::DfmLanguageCode::COUNT> TEXTS = {{
    // eng
    {"Incorrect email, display name, or password.", "This display name is shared. Please use your email.",
     "Too many login attempts. Please try again later.", "The login service is temporarily unavailable.",
     "This account is already logged in.", "Your login session expired. Please try again.",
     "Could not reach the login service. Check your connection.", "Login failed. Please try again.",
     "Client {version} is required. Please download the latest version.", "Client {version} is available."},
    // fra
    {"E-mail, nom affiché ou mot de passe incorrect.", "Ce nom affiché est partagé. Utilisez votre e-mail.",
     "Trop de tentatives. Réessayez plus tard.", "Le service de connexion est temporairement indisponible.",
     "Ce compte est déjà connecté.", "Votre session de connexion a expiré. Réessayez.",
     "Connexion au service impossible. Vérifiez votre connexion.", "Échec de la connexion. Veuillez réessayer.",
     "Le client {version} est requis. Téléchargez la dernière version.", "Le client {version} est disponible."},
    // deu
    {"E-Mail, Anzeigename oder Passwort ist falsch.",
     "Dieser Anzeigename wird mehrfach verwendet. Bitte E-Mail nutzen.",
     "Zu viele Versuche. Bitte später erneut versuchen.", "Der Anmeldedienst ist vorübergehend nicht verfügbar.",
     "Dieses Konto ist bereits angemeldet.", "Die Anmeldesitzung ist abgelaufen. Bitte erneut versuchen.",
     "Anmeldedienst nicht erreichbar. Verbindung prüfen.", "Anmeldung fehlgeschlagen. Bitte erneut versuchen.",
     "Client {version} ist erforderlich. Bitte neueste Version laden.", "Client {version} ist verfügbar."},
    // esp
    {"Correo, nombre visible o contraseña incorrectos.", "Este nombre visible está compartido. Usa tu correo.",
     "Demasiados intentos. Inténtalo más tarde.",
     "El servicio de inicio de sesión no está disponible temporalmente.",
     "Esta cuenta ya tiene una sesión iniciada.", "Tu sesión de inicio expiró. Inténtalo de nuevo.",
     "No se pudo conectar al servicio. Comprueba tu conexión.", "No se pudo iniciar sesión. Inténtalo de nuevo.",
     "Se requiere el cliente {version}. Descarga la última versión.", "El cliente {version} está disponible."},
    // pol
    {"Nieprawidłowy e-mail, nazwa wyświetlana lub hasło.", "Ta nazwa jest współdzielona. Użyj adresu e-mail.",
     "Zbyt wiele prób. Spróbuj ponownie później.", "Usługa logowania jest tymczasowo niedostępna.",
     "To konto jest już zalogowane.", "Sesja logowania wygasła. Spróbuj ponownie.",
     "Nie można połączyć z usługą logowania. Sprawdź połączenie.", "Logowanie nie powiodło się. Spróbuj ponownie.",
     "Wymagany jest klient {version}. Pobierz najnowszą wersję.", "Klient {version} jest dostępny."},
    // rus
    {"Неверная эл. почта, отображаемое имя или пароль.",
     "Это имя используется несколькими аккаунтами. Введите эл. почту.", "Слишком много попыток. Повторите позже.",
     "Служба входа временно недоступна.", "Этот аккаунт уже в сети.", "Сеанс входа истёк. Повторите попытку.",
     "Не удалось подключиться к службе входа. Проверьте соединение.", "Не удалось войти. Повторите попытку.",
     "Требуется клиент {version}. Загрузите последнюю версию.", "Доступен клиент {version}."},
    // tha
    {"อีเมล ชื่อที่แสดง หรือรหัสผ่านไม่ถูกต้อง", "ชื่อที่แสดงนี้มีหลายบัญชี โปรดใช้อีเมล",
     "พยายามเข้าสู่ระบบมากเกินไป โปรดลองภายหลัง", "บริการเข้าสู่ระบบไม่พร้อมใช้งานชั่วคราว",
     "บัญชีนี้เข้าสู่ระบบอยู่แล้ว", "เซสชันเข้าสู่ระบบหมดอายุ โปรดลองอีกครั้ง",
     "เชื่อมต่อบริการเข้าสู่ระบบไม่ได้ โปรดตรวจสอบการเชื่อมต่อ", "เข้าสู่ระบบไม่สำเร็จ โปรดลองอีกครั้ง",
     "ต้องใช้ไคลเอนต์ {version} โปรดดาวน์โหลดเวอร์ชันล่าสุด", "มีไคลเอนต์ {version} แล้ว"},
    // twn
    {"電子郵件、顯示名稱或密碼不正確。", "此顯示名稱由多個帳號共用，請使用電子郵件。", "登入嘗試過多，請稍後再試。",
     "登入服務暫時無法使用。", "此帳號已登入。", "登入工作階段已過期，請重試。", "無法連線到登入服務，請檢查網路。",
     "登入失敗，請重試。", "需要客戶端 {version}，請下載最新版本。", "客戶端 {version} 已可下載。"},
    // chn
    {"邮箱、显示名称或密码不正确。", "此显示名称由多个账号共用，请使用邮箱。", "登录尝试过多，请稍后再试。",
     "登录服务暂时不可用。", "此账号已经登录。", "登录会话已过期，请重试。", "无法连接登录服务，请检查网络。",
     "登录失败，请重试。", "需要客户端 {version}，请下载最新版本。", "客户端 {version} 已可下载。"},
}};

// Builds the result left to right from the pieces between placeholders. With "Client {version} is
// available." and "1.2", the placeholder is found at 7, "Client " and "1.2" are appended, pos
// becomes 7 + 9 = 16, and the rest follows from there.
std::string replace_version(std::string_view text, std::string_view version) {
    constexpr std::string_view PLACEHOLDER = "{version}";
    std::string out;
    std::size_t pos = 0;
    for (;;) {
        const auto found = text.find(PLACEHOLDER, pos);
        if (found == std::string_view::npos) break;
        out.append(text.substr(pos, found - pos)).append(version);
        // The search goes on behind the placeholder in the source text, not in the output, so a
        // version that itself contains "{version}" is not expanded again and cannot keep the loop
        // going.
        pos = found + PLACEHOLDER.size();
    }
    // Adds what follows the last placeholder, or the whole text when there was none. If the text
    // ends with the placeholder, pos equals its size and substr gives an empty view instead of
    // throwing.
    out.append(text.substr(pos));
    return out;
}

}  // namespace

const LoginMessageTexts& login_message_texts(yeln_dfm::DfmLanguageCode language) {
    // The modulo keeps the index inside the table for codes past its end: with nine rows, code 9
    // wraps to row 0, English. The reference is to the static table, so callers may keep it.
    return TEXTS[static_cast<std::size_t>(language.code()) % TEXTS.size()];
}

std::string localized_login_message(const LoginMessageTexts& row, std::string_view code, std::string_view version) {
    // The position of a code here is also its column in the row: "login_rate_limited" stands at 2
    // and gives row[2]. A code put in the middle would shift the ones after it onto the wrong
    // texts.
    static constexpr std::array<std::string_view, 7> CODES = {
        "invalid_credentials",    "ambiguous_display_name", "login_rate_limited",  "login_service_unavailable",
        "account_already_online", "login_ticket_expired",   "login_network_error",
    };
    for (std::size_t i = 0; i < CODES.size(); ++i) {
        if (code == CODES[i]) return std::string(row[i]);
    }
    // Only the two update codes use the version. An empty version just removes the placeholder and
    // leaves the spaces around it.
    if (code == "update_required") return replace_version(row[8], version);
    if (code == "update_available") return replace_version(row[9], version);
    return std::string(row[7]);
}

}  // namespace yeln_client::net::login_flow
