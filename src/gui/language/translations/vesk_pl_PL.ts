<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pl_PL">
<context>
    <name>VeskUpnp</name>
    <message>
        <source>searching for a UPnP router...</source>
        <translation>wyszukiwanie routera UPnP...</translation>
    </message>
    <message>
        <source>no UPnP router found</source>
        <translation>nie znaleziono routera UPnP</translation>
    </message>
    <message>
        <source>UPnP router found, external address %1</source>
        <translation>znaleziono router UPnP, adres zewnętrzny %1</translation>
    </message>
</context>
<context>
    <name>translation</name>
    <message>
        <source>out of memory</source>
        <comment>throwing out of memory exception</comment>
        <translation>brak pamięci</translation>
    </message>
    <message>
        <source>invalid conversion from %1 to %2</source>
        <comment>throwing conversion error exception</comment>
        <translation>nieprawidłowa konwersja z %1 na %2</translation>
    </message>
    <message>
        <source>unsuporrted type %1</source>
        <comment>throwing unsupported type exception</comment>
        <translation>nieobsługiwany typ %1</translation>
    </message>
    <message>
        <source>argument %1 has invalid value: %2</source>
        <comment>throwing invalid value exception</comment>
        <translation>argument %1 ma nieprawidłową wartość: %2</translation>
    </message>
    <message>
        <source>Field id can&apos;t be empty</source>
        <translation>Identyfikator pola nie może być pusty</translation>
    </message>
    <message>
        <source>Field value can&apos;t be less than field minimum value</source>
        <translation>Wartość pola nie może być mniejsza niż jego wartość minimalna</translation>
    </message>
    <message>
        <source>Field value can&apos;t be greater than field maximum value</source>
        <translation>Wartość pola nie może być większa niż jego wartość maksymalna</translation>
    </message>
    <message>
        <source>VeskPluginAction must be valid (isValid() must return true)</source>
        <translation>VeskPluginAction musi być poprawna (isValid() musi zwracać true)</translation>
    </message>
    <message>
        <source>Invalid argument count. Expecting %1 but got %2</source>
        <translation>Nieprawidłowa liczba argumentów. Oczekiwano %1, otrzymano %2</translation>
    </message>
    <message>
        <source>default</source>
        <comment>nc</comment>
        <translation>domyślny</translation>
    </message>
    <message>
        <source>Choose file</source>
        <comment>file choose button</comment>
        <translation>Wybierz plik</translation>
    </message>
    <message>
        <source>Choose directory</source>
        <comment>directory choose button</comment>
        <translation>Wybierz katalog</translation>
    </message>
    <message>
        <source>Choose sound</source>
        <comment>sound choose button</comment>
        <translation>Wybierz dźwięk</translation>
    </message>
    <message>
        <source>Update</source>
        <comment>program update</comment>
        <translation>Aktualizuj</translation>
    </message>
    <message>
        <source>Show changelog</source>
        <comment>nc</comment>
        <translation>Pokaż listę zmian</translation>
    </message>
    <message>
        <source>Hide changelog</source>
        <comment>nc</comment>
        <translation>Ukryj listę zmian</translation>
    </message>
    <message>
        <source>No updates available.</source>
        <comment>nc</comment>
        <translation>Brak nowych aktualizacji.</translation>
    </message>
    <message>
        <source>Cannot run update!</source>
        <comment>nc</comment>
        <translation>Nie można przeprowadzić aktualizacji!</translation>
    </message>
    <message>
        <source>Check updates</source>
        <comment>nc</comment>
        <translation>Sprawdź aktualizacje</translation>
    </message>
    <message>
        <source>Couldn&apos;t connect to update server. Check your internet connection.</source>
        <comment>nc</comment>
        <translation>Nie można nawiązać połączenia z serwerem aktualizacji. Sprawdź swoje połączenie internetowe.</translation>
    </message>
    <message>
        <source>An error occured while comunicating update server. Check your internet connection.</source>
        <comment>nc</comment>
        <translation>Wystąpił błąd podczas komunikacji z serwerem aktualizacji. Sprawdź swoje połączenie internetowe.</translation>
    </message>
    <message>
        <source>Unable to open update archive</source>
        <comment>nc</comment>
        <translation>Nie udało się zaktualizować archiwum</translation>
    </message>
    <message>
        <source>Installing package %1:</source>
        <comment>status information about currently installed package</comment>
        <translation>Instalowanie pakietu %1:</translation>
    </message>
    <message>
        <source>Failed installing package </source>
        <comment>nc</comment>
        <translation>Błąd podczas instalowania pakietu </translation>
    </message>
    <message>
        <source>Rollback update</source>
        <comment>restoring application to state before installing update</comment>
        <translation>Cofanie aktualizacji</translation>
    </message>
    <message>
        <source>An error occured while rolling back update progress. Software may not work properly. Try reinstalling whole application</source>
        <comment>nc</comment>
        <translation>Wystąpił błąd podczas cofania procesu aktualizacji. Oprogramowanie może nie działać poprawnie. Zalecamy ręczną instalację najnowszej wersji komunikatora VeskNet ze strony https://vesknet.pl</translation>
    </message>
    <message>
        <source>Installation failed</source>
        <comment>nc</comment>
        <translation>Aktualizacja nie powiodła się</translation>
    </message>
    <message>
        <source>Please reinstall application with package from official web page</source>
        <comment>nc</comment>
        <translation>Proszę pobrać i zainstalować vesk ze strony https://vesknet.pl</translation>
    </message>
    <message>
        <source>Thank you for your patience.</source>
        <translation>Dziekujemy za Twoją cierpliwość.</translation>
    </message>
    <message>
        <source>Upload finished</source>
        <translation>Wgrywanie zakończone</translation>
    </message>
</context>
<context>
    <name>Updater_Changelog_MainWindow</name>
    <message>
        <source>Update</source>
        <translation>Aktualizuj</translation>
    </message>
    <message>
        <source>VeskNet IM update</source>
        <translation>Aktualizacja komunikatora VeskNet</translation>
    </message>
    <message>
        <source>VeskNet instant messenger update is available. Do you wish to download it now?</source>
        <translation>Są dostępne aktualizacje dla komunikatora VeskNet. Czy chcesz pobrać je teraz?</translation>
    </message>
    <message>
        <source>Show changelog</source>
        <translation>Pokaż listę zmian</translation>
    </message>
    <message>
        <source>Download now</source>
        <translation>Pobierz teraz</translation>
    </message>
    <message>
        <source>Download later</source>
        <translation>Pobierz później</translation>
    </message>
</context>
<context>
    <name>Updater_Download_MainWindow</name>
    <message>
        <source>Update</source>
        <translation>Aktualizuj</translation>
    </message>
    <message>
        <source>VeskNet IM update</source>
        <translation>Aktualizacja komunikatora VeskNet</translation>
    </message>
    <message>
        <source>Downloading...</source>
        <translation>Pobieranie...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Anuluj</translation>
    </message>
</context>
<context>
    <name>Updater_Install_MainWindow</name>
    <message>
        <source>Update</source>
        <translation>Aktualizuj</translation>
    </message>
    <message>
        <source>VeskNet IM update</source>
        <translation>Aktualizacja komunikatora VeskNet</translation>
    </message>
    <message>
        <source>Installing...</source>
        <translation>Instalacja...</translation>
    </message>
</context>
<context>
    <name>Updater_Summary_MainWindow</name>
    <message>
        <source>Update</source>
        <translation>Aktualizuj</translation>
    </message>
    <message>
        <source>Installation complete</source>
        <translation>Aktualizacje zainstalowane pomyślnie</translation>
    </message>
    <message>
        <source>To complete the update process please restart VeskNet instant messenger.</source>
        <translation>By zakończyć proces instalacji należy uruchomić ponownie komunikator.</translation>
    </message>
    <message>
        <source>View details</source>
        <translation>Pokaż szczegóły</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Zamknij</translation>
    </message>
</context>
<context>
    <name>FaultCourier_Info_MainWindow</name>
    <message>
        <source>Error reporting</source>
        <translation>Wysyłanie błędu</translation>
    </message>
    <message>
        <source>It seems an error occured. We&apos;re very sorry.</source>
        <translation>Wygląda na to, że wystąpił błąd. Przepraszamy.</translation>
    </message>
    <message>
        <source>Help us - this information can help improve VeskNet IM
We respect your time - just click &quot;Send&quot;
We respect your privacy - information sent is anonymous</source>
        <translation>Wysłanie przez Ciebie informacji o błędzie pomoże nam ulepszyć VeskNet
Szanujemy Twój czas - wystarczy wcisnąć guzik &quot;Wyślij&quot;
Chronimy Twoją prywatność - wysłane dane są anonimowe</translation>
    </message>
    <message>
        <source>The report holds the crash report, your description and the program settings without passwords.</source>
        <translation>Zgłoszenie zawiera raport o błędzie, Twój opis i ustawienia programu bez haseł.</translation>
    </message>
    <message>
        <source>Please describe situation:</source>
        <translation>Proszę opisać w jakiej sytuacji doszło do wystąpienia błedu</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>Wyślij</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Anuluj</translation>
    </message>
</context>
<context>
    <name>FaultCourier_Sending_MainWindow</name>
    <message>
        <source>Error reporting</source>
        <translation>Wysyłanie błędu</translation>
    </message>
    <message>
        <source>Sending in progress</source>
        <translation>Wysyłanie w toku</translation>
    </message>
    <message>
        <source>Thank you! Sending the information can take some time, depending on your internet connection.</source>
        <translation>Dziękujemy za zgłoszenie błędu! Wysyłanie może potrwać kilka chwil, w zależności od szybkości łącza internetowego.</translation>
    </message>
    <message>
        <source>Close window</source>
        <translation>Zamknij okno</translation>
    </message>
</context>
<context>
    <name>translation</name>
    <message>
        <source>Disconnected</source>
        <comment>Parlavox</comment>
        <translation>Rozłączono</translation>
    </message>
    <message>
        <source>Connected</source>
        <comment>Parlavox</comment>
        <translation>Połączono z usługą</translation>
    </message>
    <message>
        <source>Incoming call</source>
        <comment>Parlavox</comment>
        <translation>Połączenie przychodzące</translation>
    </message>
    <message>
        <source>Calling</source>
        <comment>Parlavox</comment>
        <translation>Wybieranie numeru</translation>
    </message>
    <message>
        <source>Call in progress</source>
        <comment>Parlavox</comment>
        <translation>Połączono</translation>
    </message>
    <message>
        <source>Error</source>
        <comment>Parlavox</comment>
        <translation>Błąd</translation>
    </message>
    <message>
        <source>Error description:</source>
        <comment>parlavox</comment>
        <translation>Treść błędu:</translation>
    </message>
    <message>
        <source>Failed to initialize sip subsystem</source>
        <comment>parlavox</comment>
        <translation>Nie udało się zainicjalizować podsystemu telefonii</translation>
    </message>
    <message>
        <source>Failed to run sip subsystem</source>
        <comment>parlavox</comment>
        <translation>Nie udało się uruchomić podsystemu telefonii</translation>
    </message>
    <message>
        <source>Failed to enumerate codecs.</source>
        <comment>parlavox</comment>
        <translation>Nie udało się znaleźć kodeków.</translation>
    </message>
    <message>
        <source>Failed to enumerate audio devices. probably none are installed.</source>
        <comment>parlavox</comment>
        <translation>Nie udało się wykryć urządzeń audio, prawdopodobnie brak w systemie.</translation>
    </message>
    <message>
        <source>Could not set preffered codec.</source>
        <comment>parlavox</comment>
        <translation>Nie udało się ustawić preferowanego kodeka.</translation>
    </message>
    <message>
        <source>Could not set Aec option.</source>
        <comment>parlavox</comment>
        <translation>Nie udało się ustawić opcji kancelacji echa.</translation>
    </message>
    <message>
        <source>Could not find selected device.</source>
        <comment>parlavox</comment>
        <translation>Nie udało się znaleźć zaznaczonego urządzenia audio.</translation>
    </message>
    <message>
        <source>Could not set active device.</source>
        <comment>parlavox</comment>
        <translation>Nie udało się ustawić aktywnego urządzenia audio.</translation>
    </message>
    <message>
        <source>Please set credentials in &lt;a href=&quot;settingspanel://Parlavox&quot;&gt;settings page&lt;/a&gt;.</source>
        <comment>Parlavox</comment>
        <translation>Ustaw swoje dane konta w &lt;a href=&quot;settingspanel://Parlavox&quot;&gt;panelu ustawień&lt;/a&gt;.</translation>
    </message>
    <message>
        <source>Select parlavox account</source>
        <comment>parlavox</comment>
        <translation>Wybierz konto Parlavoxu</translation>
    </message>
    <message>
        <source>User name</source>
        <comment>parlavox</comment>
        <translation>Login</translation>
    </message>
    <message>
        <source>Password</source>
        <comment>parlavox</comment>
        <translation>Hasło</translation>
    </message>
    <message>
        <source>Echo cancellation</source>
        <comment>parlavox</comment>
        <translation>Eliminacja echa</translation>
    </message>
    <message>
        <source>Output sound device</source>
        <comment>parlavox</comment>
        <translation>Urządzenie odgrywające audio</translation>
    </message>
    <message>
        <source>Input sound device</source>
        <comment>parlavox</comment>
        <translation>Urządzenie nagrywające audio</translation>
    </message>
    <message>
        <source>Preferred codec</source>
        <comment>parlavox</comment>
        <translation>Preferowany kodek</translation>
    </message>
    <message>
        <source>Show icon in main window</source>
        <comment>nc</comment>
        <translation>Pokazuj ikonkę w oknie głównym</translation>
    </message>
    <message>
        <source>Other account</source>
        <comment>parlavox</comment>
        <translation>Inne konto</translation>
    </message>
    <message>
        <source>Call with Parlavox</source>
        <comment>call with parlavox action</comment>
        <translation>Zadzwoń przez Parlavox</translation>
    </message>
    <message>
        <source>Parlavox</source>
        <comment>friendly plugin name</comment>
        <translation>Parlavox</translation>
    </message>
    <message>
        <source>Parlavox</source>
        <comment>nc</comment>
        <translation>Parlavox</translation>
    </message>
    <message>
        <source>Make calls with parlavox network</source>
        <comment>plugin description</comment>
        <translation>Wtyczka umożliwiająca wykonywanie połączeń za pośrednictwem sieci Parlavox</translation>
    </message>
    <message>
        <source>Sorry.</source>
        <comment>parlavox</comment>
        <translation>Przepraszamy.</translation>
    </message>
    <message>
        <source>Sorry but the service is currently unavailable, please check your network connection.</source>
        <comment>parlavox</comment>
        <translation>Przepraszamy, ale usługa jest chwilo niedostępna, proszę sprawdź swoje połączenie z siecią.</translation>
    </message>
    <message>
        <source>Sorry. Your Parlavox account has ben blocked, please contact Parlavox staff.</source>
        <comment>parlavox</comment>
        <translation>Przepraszamy. Twoje konto Parlavoxu zostało zablokowane, proszę skontaktuj się z obsługą Parlavoxu.</translation>
    </message>
    <message>
        <source>Account you provided in settings page, does not exist.</source>
        <comment>parlavox</comment>
        <translation>Konto które wprowadziłes w ustawieniach nie istnieje w systemie.</translation>
    </message>
    <message>
        <source>Account activation failed, server returned Error, please contact our tech support.</source>
        <comment>parlavox</comment>
        <translation>Nie udało się aktywowac konta, sewer zwrócił błąd, prosze skontaktować sie z naszą pomocą techniczną.</translation>
    </message>
    <message>
        <source>Success.</source>
        <comment>parlavox</comment>
        <translation>Sukces.</translation>
    </message>
    <message>
        <source>Your account has been sucessfully activated.</source>
        <comment>parlavox</comment>
        <translation>Twoje konto zostało pomyślnie aktywowane.</translation>
    </message>
</context>
<context>
    <name>Parlavox_main</name>
    <message>
        <source>Account balance:</source>
        <translation>Stan konta:</translation>
    </message>
    <message>
        <source>Prepaid</source>
        <translation>Doładuj</translation>
    </message>
    <message>
        <source>ParlavoxErrorMsg</source>
        <translation>Wystąpił błąd</translation>
    </message>
</context>
<context>
    <name>Parlavox_tos</name>
    <message>
        <source>Parlavox Terms of Service</source>
        <translation>Aktywacja konta</translation>
    </message>
    <message>
        <source>ParlavoxToSTitle</source>
        <translation>Aktywacja konta</translation>
    </message>
    <message>
        <source>ParlavoxToSDesc</source>
        <translation>Prosimy zapoznać się z treścią regulaminu</translation>
    </message>
    <message>
        <source>ParlavoxToSEmail</source>
        <translation>Email kontaktowy:</translation>
    </message>
    <message>
        <source>ParlavoxToSLegalNote</source>
        <translation>Adres ten będzie wykorzystywany do przesyłania korespondencji dotyczącej usługi Parlavox np. powiadomienie o nowych cenach, powiadomienie o zbliżającym się terminie wygaśnięcia wykupiionego numeru itp. Nie będzie on udostępniany osobom trzecim.

W celu korzystania z usługi Parlavox wymagane jest zaakceptowanie regulaminu.</translation>
    </message>
    <message>
        <source>Agree</source>
        <translation>Akceptuj</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Anuluj</translation>
    </message>
</context>
</TS>
