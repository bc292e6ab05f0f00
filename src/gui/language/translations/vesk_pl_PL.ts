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
            <source>Field id can't be empty</source>
            <translation>Identyfikator pola nie może być pusty</translation>
        </message>
        <message>
            <source>Field value can't be less than field minimum value</source>
            <translation>Wartość pola nie może być mniejsza niż jego wartość minimalna</translation>
        </message>
        <message>
            <source>Field value can't be greater than field maximum value</source>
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
            <source>Couldn't connect to update server. Check your internet connection.</source>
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
            <translation>Nie można otworzyć archiwum aktualizacji</translation>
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
            <translation>Proszę pobrać i ponownie zainstalować VeskNet ze strony https://vesknet.pl</translation>
        </message>
        <message>
            <source>Thank you for your patience.</source>
            <translation>Dziękujemy za cierpliwość.</translation>
        </message>
        <message>
            <source>Upload finished</source>
            <translation>Wgrywanie zakończone</translation>
        </message>
        <message>
            <source>All chats</source>
            <comment>archive window</comment>
            <translation>Wszystkie rozmowy</translation>
        </message>
        <message>
            <source>Conversations</source>
            <comment>archive window</comment>
            <translation>Rozmowy</translation>
        </message>
        <message>
            <source>With buddy</source>
            <comment>archive window</comment>
            <translation>Z kontaktem</translation>
        </message>
        <message>
            <source>With temporary</source>
            <comment>archive window</comment>
            <translation>Z kontaktami tymczasowymi</translation>
        </message>
        <message>
            <source>Doctor</source>
            <comment>medical service</comment>
            <translation>Lekarz</translation>
        </message>
        <message>
            <source>Eliminate duplicated hints</source>
            <comment>don't show same notifications at once</comment>
            <translation>Pomijaj powtórzone dymki</translation>
        </message>
        <message>
            <source>Farmer</source>
            <comment>occupation name</comment>
            <translation>Rolnik</translation>
        </message>
        <message>
            <source>Manager</source>
            <comment>occupation name</comment>
            <translation>Kierownik</translation>
        </message>
        <message>
            <source>Specialist/Free proffesion</source>
            <comment>occupation name</comment>
            <translation>Specjalista/wolny zawód</translation>
        </message>
        <message>
            <source>Government</source>
            <comment>government institution worker</comment>
            <translation>Administracja publiczna</translation>
        </message>
        <message>
            <source>Housewife</source>
            <comment>doing house works</comment>
            <translation>Gospodyni domowa</translation>
        </message>
        <message>
            <source>Unemployed</source>
            <comment>nc</comment>
            <translation>Bezrobotny</translation>
        </message>
        <message>
            <source>Pensioner/Annuitant</source>
            <comment>retired person</comment>
            <translation>Emeryt/rencista</translation>
        </message>
        <message>
            <source>School pupil</source>
            <comment>student in school below college</comment>
            <translation>Uczeń</translation>
        </message>
        <message>
            <source>Student</source>
            <comment>student of college or university</comment>
            <translation>Student</translation>
        </message>
        <message>
            <source>Teacher</source>
            <comment>person teaching in school</comment>
            <translation>Nauczyciel</translation>
        </message>
        <message>
            <source>Other</source>
            <comment>other occupation</comment>
            <translation>Inny</translation>
        </message>
        <message>
            <source>Flirt/Romance</source>
            <comment>looking for vesk im pubdir field</comment>
            <translation>Flirtu/romansu</translation>
        </message>
        <message>
            <source>Friendship</source>
            <comment>looking for vesk im pubdir field</comment>
            <translation>Przyjaźni</translation>
        </message>
        <message>
            <source>Love</source>
            <comment>looking for vesk im pubdir field</comment>
            <translation>Miłości</translation>
        </message>
        <message>
            <source>Nothing</source>
            <comment>looking for vesk im pubdir field</comment>
            <translation>Niczego</translation>
        </message>
        <message>
            <source>Someone to talk</source>
            <comment>looking for vesk im pubdir field</comment>
            <translation>Kogoś do rozmowy</translation>
        </message>
        <message>
            <source>Loading VeskNet protocol</source>
            <comment>nc</comment>
            <translation>Wczytywanie protokołu VeskNet</translation>
        </message>
        <message>
            <source>Loading account manager</source>
            <comment>nc</comment>
            <translation>Wczytywanie menedżera kont</translation>
        </message>
        <message>
            <source>Loading archive</source>
            <comment>nc</comment>
            <translation>Wczytywanie archiwum</translation>
        </message>
        <message>
            <source>Loading chat manager</source>
            <comment>nc</comment>
            <translation>Wczytywanie menedżera rozmów</translation>
        </message>
        <message>
            <source>Loading gui plugin</source>
            <comment>nc</comment>
            <translation>Wczytywanie wtyczki interfejsu</translation>
        </message>
        <message>
            <source>Loading main window</source>
            <comment>nc</comment>
            <translation>Wczytywanie okna głównego</translation>
        </message>
        <message>
            <source>Loading plugins</source>
            <comment>nc</comment>
            <translation>Wczytywanie wtyczek</translation>
        </message>
        <message>
            <source>Loading pubdir search</source>
            <comment>nc</comment>
            <translation>Wczytywanie wyszukiwarki katalogu publicznego</translation>
        </message>
        <message>
            <source>Loading roster</source>
            <comment>nc</comment>
            <translation>Wczytywanie listy kontaktów</translation>
        </message>
        <message>
            <source>Loading settings</source>
            <comment>nc</comment>
            <translation>Wczytywanie ustawień</translation>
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
        <message>
            <source>QPushButton { border: none; background: transparent; color: blue; text-decoration: underline; text-align: left; }</source>
            <translation>QPushButton { border: none; background: transparent; color: blue; text-decoration: underline; text-align: left; }</translation>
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
            <translation>Aby zakończyć aktualizację, uruchom ponownie komunikator VeskNet.</translation>
        </message>
        <message>
            <source>View details</source>
            <translation>Pokaż szczegóły</translation>
        </message>
        <message>
            <source>Close</source>
            <translation>Zamknij</translation>
        </message>
        <message>
            <source>QPushButton { border: none; background: transparent; color: blue; text-decoration: underline; text-align: left; }</source>
            <translation>QPushButton { border: none; background: transparent; color: blue; text-decoration: underline; text-align: left; }</translation>
        </message>
    </context>
    <context>
        <name>FaultCourier_Info_MainWindow</name>
        <message>
            <source>Error reporting</source>
            <translation>Zgłaszanie błędu</translation>
        </message>
        <message>
            <source>It seems an error occured. We're very sorry.</source>
            <translation>Wygląda na to, że wystąpił błąd. Przepraszamy.</translation>
        </message>
        <message>
            <source>Help us - this information can help improve VeskNet IM
We respect your time - just click "Send"
We respect your privacy - information sent is anonymous</source>
            <translation>Wysłanie przez Ciebie informacji o błędzie pomoże nam ulepszyć VeskNet
Szanujemy Twój czas - wystarczy wcisnąć guzik "Wyślij"
Chronimy Twoją prywatność - wysłane dane są anonimowe</translation>
        </message>
        <message>
            <source>The report holds the crash report, your description and the program settings without passwords.</source>
            <translation>Zgłoszenie zawiera raport o błędzie, Twój opis i ustawienia programu bez haseł.</translation>
        </message>
        <message>
            <source>Please describe situation:</source>
            <translation>Opisz, w jakiej sytuacji wystąpił błąd:</translation>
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
            <translation>Zgłaszanie błędu</translation>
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
            <translation>Nie udało się wykryć urządzeń audio; prawdopodobnie żadne nie jest zainstalowane.</translation>
        </message>
        <message>
            <source>Could not set preffered codec.</source>
            <comment>parlavox</comment>
            <translation>Nie udało się ustawić preferowanego kodeka.</translation>
        </message>
        <message>
            <source>Could not set Aec option.</source>
            <comment>parlavox</comment>
            <translation>Nie udało się ustawić opcji eliminacji echa.</translation>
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
            <source>Please set credentials in &lt;a href="settingspanel://Parlavox"&gt;settings page&lt;/a&gt;.</source>
            <comment>Parlavox</comment>
            <translation>Ustaw swoje dane konta w &lt;a href="settingspanel://Parlavox"&gt;panelu ustawień&lt;/a&gt;.</translation>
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
            <translation>Urządzenie odtwarzania dźwięku</translation>
        </message>
        <message>
            <source>Input sound device</source>
            <comment>parlavox</comment>
            <translation>Urządzenie nagrywania dźwięku</translation>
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
            <translation>Przepraszamy, ale usługa jest chwilowo niedostępna, proszę sprawdzić swoje połączenie z siecią.</translation>
        </message>
        <message>
            <source>Sorry. Your Parlavox account has ben blocked, please contact Parlavox staff.</source>
            <comment>parlavox</comment>
            <translation>Przepraszamy. Twoje konto Parlavoxu zostało zablokowane, proszę skontaktować się z obsługą Parlavoxu.</translation>
        </message>
        <message>
            <source>Account you provided in settings page, does not exist.</source>
            <comment>parlavox</comment>
            <translation>Konto podane w ustawieniach nie istnieje w systemie.</translation>
        </message>
        <message>
            <source>Account activation failed, server returned Error, please contact our tech support.</source>
            <comment>parlavox</comment>
            <translation>Nie udało się aktywować konta: serwer zwrócił błąd. Proszę skontaktować się z naszą pomocą techniczną.</translation>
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
        <message>
            <source>VeskNet</source>
            <comment>application name</comment>
            <translation>VeskNet</translation>
        </message>
        <message>
            <source>Manage profiles</source>
            <comment>nc</comment>
            <translation>Zarządzaj profilami</translation>
        </message>
        <message>
            <source>To manage profiles you must logout current profile. Do you want to logout?</source>
            <comment>nc</comment>
            <translation>Aby zarządzać profilami, musisz wylogować bieżący profil. Wylogować?</translation>
        </message>
        <message>
            <source>Drop image here</source>
            <comment>nc</comment>
            <translation>Upuść obraz tutaj</translation>
        </message>
        <message>
            <source>Unsupported file type</source>
            <comment>message box title</comment>
            <translation>Nieobsługiwany typ pliku</translation>
        </message>
        <message>
            <source>This file type is unsupported</source>
            <comment>nc</comment>
            <translation>Ten typ pliku nie jest obsługiwany</translation>
        </message>
        <message>
            <source>Edit avatar...</source>
            <comment>nc</comment>
            <translation>Edytuj awatar...</translation>
        </message>
        <message>
            <source>Clear recent pictures</source>
            <comment>clear recent pictures list</comment>
            <translation>Wyczyść ostatnie obrazy</translation>
        </message>
        <message>
            <source>Remove avatar</source>
            <comment>remove avatar for account</comment>
            <translation>Usuń awatar</translation>
        </message>
        <message>
            <source>Select all</source>
            <translation>Zaznacz wszystko</translation>
        </message>
        <message>
            <source>Save image</source>
            <translation>Zapisz obraz</translation>
        </message>
        <message>
            <source>error</source>
            <comment>nc</comment>
            <translation>błąd</translation>
        </message>
        <message>
            <source>Can't save file</source>
            <comment>nc</comment>
            <translation>Nie można zapisać pliku</translation>
        </message>
        <message>
            <source>image</source>
            <comment>nc</comment>
            <translation>obraz</translation>
        </message>
        <message>
            <source>Set new topic</source>
            <comment>window title of 'set new topic' dialog</comment>
            <translation>Ustaw nowy temat</translation>
        </message>
        <message>
            <source>ok</source>
            <comment>nc</comment>
            <translation>OK</translation>
        </message>
        <message>
            <source>extension</source>
            <comment>nc</comment>
            <translation>rozszerzenie</translation>
        </message>
        <message>
            <source>installed extension: %1</source>
            <comment>nc</comment>
            <translation>zainstalowano rozszerzenie: %1</translation>
        </message>
        <message>
            <source>Failed to install extension: %1 (Version mismatch)</source>
            <comment>nc</comment>
            <translation>Nie udało się zainstalować rozszerzenia: %1 (niezgodna wersja)</translation>
        </message>
        <message>
            <source>Failed to install extension: %1</source>
            <comment>nc</comment>
            <translation>Nie udało się zainstalować rozszerzenia: %1</translation>
        </message>
        <message>
            <source>Plugin</source>
            <comment>nc</comment>
            <translation>Wtyczka</translation>
        </message>
        <message>
            <source>Plugin already installed: %1. Overwrite?</source>
            <comment>nc</comment>
            <translation>Wtyczka jest już zainstalowana: %1. Zastąpić ją?</translation>
        </message>
        <message>
            <source>Install and load plugin: %1?</source>
            <comment>nc</comment>
            <translation>Zainstalować i wczytać wtyczkę: %1?</translation>
        </message>
        <message>
            <source>Plugin installed and loaded: %1</source>
            <comment>nc</comment>
            <translation>Zainstalowano i wczytano wtyczkę: %1</translation>
        </message>
        <message>
            <source>Failed to load plugin: %1</source>
            <comment>nc</comment>
            <translation>Nie udało się wczytać wtyczki: %1</translation>
        </message>
        <message>
            <source>Close</source>
            <comment>nc</comment>
            <translation>Zamknij</translation>
        </message>
        <message>
            <source>Change group</source>
            <comment>nc</comment>
            <translation>Zmień grupę</translation>
        </message>
        <message>
            <source>Change tags</source>
            <comment>nc</comment>
            <translation>Zmień etykiety</translation>
        </message>
        <message>
            <source>test %1</source>
            <comment>test</comment>
            <translation>Powiadomienie testowe (%1)</translation>
        </message>
        <message>
            <source>test notification message</source>
            <comment>test</comment>
            <translation>testowe powiadomienie</translation>
        </message>
        <message>
            <source>alert received</source>
            <comment>nc</comment>
            <translation>otrzymano alert</translation>
        </message>
        <message>
            <source>alert received</source>
            <comment>alert received from contact</comment>
            <translation>otrzymano alert</translation>
        </message>
        <message>
            <source>is typing...</source>
            <comment>notification</comment>
            <translation>pisze...</translation>
        </message>
        <message>
            <source>stopped typing</source>
            <comment>notification</comment>
            <translation>przestał(a) pisać</translation>
        </message>
        <message>
            <source>me</source>
            <comment>nc</comment>
            <translation>ja</translation>
        </message>
        <message>
            <source>New message</source>
            <comment>new message received from contact</comment>
            <translation>Nowa wiadomość</translation>
        </message>
        <message>
            <source>New image</source>
            <comment>new image received from contact</comment>
            <translation>Nowy obraz</translation>
        </message>
        <message>
            <source>message sent</source>
            <comment>nc</comment>
            <translation>wysłano wiadomość</translation>
        </message>
        <message>
            <source>system message</source>
            <comment>nc</comment>
            <translation>komunikat systemowy</translation>
        </message>
        <message>
            <source>A link asks to add the contact %1 (%2) on: %3. Add it?</source>
            <comment>link from outside</comment>
            <translation>Odnośnik prosi o dodanie kontaktu %1 (%2) na: %3. Dodać go?</translation>
        </message>
        <message>
            <source>A link asks to set the description "%1" on: %2. Set it?</source>
            <comment>link from outside</comment>
            <translation>Odnośnik prosi o ustawienie opisu „%1” na: %2. Ustawić go?</translation>
        </message>
        <message>
            <source>A link asks to set the status %1 with the description "%2" on: %3. Set it?</source>
            <comment>link from outside</comment>
            <translation>Odnośnik prosi o ustawienie statusu %1 z opisem „%2” na: %3. Ustawić go?</translation>
        </message>
        <message>
            <source>Link</source>
            <comment>link from outside</comment>
            <translation>Odnośnik</translation>
        </message>
        <message>
            <source>choose file</source>
            <comment>nc</comment>
            <translation>wybierz plik</translation>
        </message>
        <message>
            <source>Extensions</source>
            <comment>file choose filter name</comment>
            <translation>Rozszerzenia</translation>
        </message>
        <message>
            <source>Find next</source>
            <comment>nc</comment>
            <translation>Znajdź następny</translation>
        </message>
        <message>
            <source>Chats</source>
            <comment>group name</comment>
            <translation>Pokoje</translation>
        </message>
        <message>
            <source>Exit</source>
            <comment>nc</comment>
            <translation>Zakończ</translation>
        </message>
        <message>
            <source>Do you want to exit?</source>
            <comment>nc</comment>
            <translation>Czy chcesz zakończyć?</translation>
        </message>
        <message>
            <source>Accounts</source>
            <comment>nc</comment>
            <translation>Konta</translation>
        </message>
        <message>
            <source>%1 - Authorization request</source>
            <comment>someone asked us for authorization, %1 = protocol name</comment>
            <translation>%1 – prośba o autoryzację</translation>
        </message>
        <message>
            <source>User '%1' wants to add you to his/her contact list.</source>
            <comment>%1 = user id</comment>
            <translation>Użytkownik „%1” chce dodać Cię do swojej listy kontaktów.</translation>
        </message>
        <message>
            <source>User '%1' wants to add '%2' to his/her contact list.</source>
            <comment>%1 = user id, %2 = our account id</comment>
            <translation>Użytkownik „%1” chce dodać „%2” do swojej listy kontaktów.</translation>
        </message>
        <message>
            <source>Deny</source>
            <comment>dont authorize</comment>
            <translation>Odmów</translation>
        </message>
        <message>
            <source>Authorize</source>
            <comment>allow authorization</comment>
            <translation>Autoryzuj</translation>
        </message>
        <message>
            <source>display information in chat window</source>
            <comment>action description</comment>
            <translation>pokazuj informacje w oknie rozmowy</translation>
        </message>
        <message>
            <source>show baloon tip</source>
            <comment>notify action name</comment>
            <translation>pokazuj dymek</translation>
        </message>
        <message>
            <source>Message received</source>
            <translation>Otrzymano wiadomość</translation>
        </message>
        <message>
            <source>When you receive any message</source>
            <translation>Gdy otrzymasz dowolną wiadomość</translation>
        </message>
        <message>
            <source>Message received (Background chat)</source>
            <translation>Otrzymano wiadomość (rozmowa w tle)</translation>
        </message>
        <message>
            <source>When you receive a message in a background chat</source>
            <translation>Gdy otrzymasz wiadomość w rozmowie w tle</translation>
        </message>
        <message>
            <source>Message received (Initial)</source>
            <translation>Otrzymano wiadomość (pierwsza)</translation>
        </message>
        <message>
            <source>When you receive an initial message</source>
            <translation>Gdy otrzymasz pierwszą wiadomość</translation>
        </message>
        <message>
            <source>Message sent</source>
            <translation>Wysłano wiadomość</translation>
        </message>
        <message>
            <source>When you sent message</source>
            <translation>Gdy wyślesz wiadomość</translation>
        </message>
        <message>
            <source>Alert received</source>
            <translation>Otrzymano alert</translation>
        </message>
        <message>
            <source>Alert sent</source>
            <translation>Wysłano alert</translation>
        </message>
        <message>
            <source>New email</source>
            <translation>Nowy e-mail</translation>
        </message>
        <message>
            <source>Information message</source>
            <translation>Komunikat informacyjny</translation>
        </message>
        <message>
            <source>Program information</source>
            <translation>Informacje o programie</translation>
        </message>
        <message>
            <source>Error message</source>
            <translation>Komunikat o błędzie</translation>
        </message>
        <message>
            <source>Program error</source>
            <translation>Błąd programu</translation>
        </message>
        <message>
            <source>Account logged in</source>
            <translation>Zalogowano konto</translation>
        </message>
        <message>
            <source>Buddy went offline</source>
            <translation>Kontakt jest niedostępny</translation>
        </message>
        <message>
            <source>When buddy changes presence to unavailable</source>
            <translation>Gdy kontakt stanie się niedostępny</translation>
        </message>
        <message>
            <source>Buddy connected</source>
            <translation>Kontakt się połączył</translation>
        </message>
        <message>
            <source>When buddy changes presence from unavailable</source>
            <translation>Gdy kontakt przestanie być niedostępny</translation>
        </message>
        <message>
            <source>Buddy went away</source>
            <translation>Kontakt zmienił status na „Zaraz wracam”</translation>
        </message>
        <message>
            <source>When buddy becomes away</source>
            <translation>Gdy kontakt zmieni status na „Zaraz wracam”</translation>
        </message>
        <message>
            <source>Buddy changed status</source>
            <translation>Kontakt zmienił status</translation>
        </message>
        <message>
            <source>When buddy changes status</source>
            <translation>Gdy kontakt zmieni status</translation>
        </message>
        <message>
            <source>Typing started</source>
            <translation>Rozpoczęto pisanie</translation>
        </message>
        <message>
            <source>When buddy start typing</source>
            <translation>Gdy kontakt zacznie pisać</translation>
        </message>
        <message>
            <source>Typing stoped</source>
            <translation>Zakończono pisanie</translation>
        </message>
        <message>
            <source>When buddy stop typing</source>
            <translation>Gdy kontakt przestanie pisać</translation>
        </message>
        <message>
            <source>Conference message received</source>
            <translation>Otrzymano wiadomość w konferencji</translation>
        </message>
        <message>
            <source>Conference message received (Background)</source>
            <translation>Otrzymano wiadomość w konferencji (w tle)</translation>
        </message>
        <message>
            <source>Mute</source>
            <comment>turn off all</comment>
            <translation>Wycisz</translation>
        </message>
        <message>
            <source>Notify always</source>
            <comment>turn on all</comment>
            <translation>Powiadamiaj zawsze</translation>
        </message>
        <message>
            <source>Notify from buddies only</source>
            <comment>turn on only from contacts at my list</comment>
            <translation>Powiadamiaj tylko od kontaktów</translation>
        </message>
        <message>
            <source>sound file</source>
            <comment>nc</comment>
            <translation>plik dźwiękowy</translation>
        </message>
        <message>
            <source>play sound</source>
            <comment>nc</comment>
            <translation>odtwórz dźwięk</translation>
        </message>
        <message>
            <source>Flash time in seconds</source>
            <comment>taskbar notification method</comment>
            <translation>Czas migania w sekundach</translation>
        </message>
        <message>
            <source>flash taskbar</source>
            <comment>nc</comment>
            <translation>migaj na pasku zadań</translation>
        </message>
        <message>
            <source>Removing contact</source>
            <comment>message box title</comment>
            <translation>Usuwanie kontaktu</translation>
        </message>
        <message>
            <source>Do you want to remove %1?</source>
            <comment>removing contact from list confirmation</comment>
            <translation>Czy usunąć %1?</translation>
        </message>
        <message>
            <source>show all</source>
            <comment>filter name</comment>
            <translation>pokaż wszystko</translation>
        </message>
        <message>
            <source>name</source>
            <translation>nazwa</translation>
        </message>
        <message>
            <source>presence</source>
            <translation>status</translation>
        </message>
        <message>
            <source>presence priority</source>
            <translation>priorytet statusu</translation>
        </message>
        <message>
            <source>chats count</source>
            <translation>liczba rozmów</translation>
        </message>
        <message>
            <source>Presence first then name</source>
            <translation>Najpierw status, potem nazwa</translation>
        </message>
        <message>
            <source>Presence by priority first then name</source>
            <translation>Najpierw status według priorytetu, potem nazwa</translation>
        </message>
        <message>
            <source>Presence first then chats count</source>
            <translation>Najpierw status, potem liczba rozmów</translation>
        </message>
        <message>
            <source>By name</source>
            <translation>Według nazwy</translation>
        </message>
        <message>
            <source>By chats count</source>
            <translation>Według liczby rozmów</translation>
        </message>
        <message>
            <source>Alias</source>
            <comment>account alias in account list</comment>
            <translation>Alias</translation>
        </message>
        <message>
            <source>Protocol</source>
            <comment>account protocol in account list</comment>
            <translation>Protokół</translation>
        </message>
        <message>
            <source>Disabling account</source>
            <comment>message box title</comment>
            <translation>Wyłączanie konta</translation>
        </message>
        <message>
            <source>Do you want to disable account '%1' (%2) in which you are currently logged in.</source>
            <comment>%1 = account id, %2 = account protocol. Confirmation of disabling account</comment>
            <translation>Czy wyłączyć konto „%1” (%2), na którym jesteś teraz zalogowany(a)?</translation>
        </message>
        <message>
            <source>Removing account</source>
            <comment>message box title</comment>
            <translation>Usuwanie konta</translation>
        </message>
        <message>
            <source>Do you want to remove account '%1' (%2) and all related data?</source>
            <comment>%1 = account alias, %2 = account protocol. Confirmation of removing account</comment>
            <translation>Czy usunąć konto „%1” (%2) wraz ze wszystkimi powiązanymi danymi?</translation>
        </message>
        <message>
            <source>None</source>
            <comment>nc</comment>
            <translation>Brak</translation>
        </message>
        <message>
            <source>Username (login/ID):</source>
            <comment>nc</comment>
            <translation>Nazwa użytkownika (login/ID):</translation>
        </message>
        <message>
            <source>How to get login?</source>
            <comment>nc</comment>
            <translation>Jak uzyskać login?</translation>
        </message>
        <message>
            <source>Add account</source>
            <comment>adding account error message box title</comment>
            <translation>Dodaj konto</translation>
        </message>
        <message>
            <source>Account '%1' alerady exists!</source>
            <comment>information about existing account while adding account</comment>
            <translation>Konto „%1” już istnieje!</translation>
        </message>
        <message>
            <source>action</source>
            <comment>window title</comment>
            <translation>akcja</translation>
        </message>
        <message>
            <source>Action:</source>
            <comment>action choose field label</comment>
            <translation>Akcja:</translation>
        </message>
        <message>
            <source>name</source>
            <comment>shortcuts</comment>
            <translation>nazwa</translation>
        </message>
        <message>
            <source>key</source>
            <comment>shortcuts</comment>
            <translation>klawisz</translation>
        </message>
        <message>
            <source>default</source>
            <comment>shortcuts</comment>
            <translation>domyślny</translation>
        </message>
        <message>
            <source>new key</source>
            <comment>shortcuts</comment>
            <translation>nowy klawisz</translation>
        </message>
        <message>
            <source>clear</source>
            <comment>shortcuts</comment>
            <translation>wyczyść</translation>
        </message>
        <message>
            <source>clear</source>
            <comment>nc</comment>
            <translation>wyczyść</translation>
        </message>
        <message>
            <source>quit</source>
            <comment>nc</comment>
            <translation>zakończ</translation>
        </message>
        <message>
            <source>new chat</source>
            <comment>nc</comment>
            <translation>nowa rozmowa</translation>
        </message>
        <message>
            <source>open settings</source>
            <comment>nc</comment>
            <translation>otwórz ustawienia</translation>
        </message>
        <message>
            <source>open email</source>
            <comment>nc</comment>
            <translation>otwórz pocztę</translation>
        </message>
        <message>
            <source>open archive</source>
            <comment>nc</comment>
            <translation>otwórz archiwum</translation>
        </message>
        <message>
            <source>add contact</source>
            <comment>nc</comment>
            <translation>dodaj kontakt</translation>
        </message>
        <message>
            <source>remove contacts</source>
            <comment>nc</comment>
            <translation>usuń kontakty</translation>
        </message>
        <message>
            <source>open last closed chat</source>
            <comment>nc</comment>
            <translation>otwórz ostatnio zamkniętą rozmowę</translation>
        </message>
        <message>
            <source>open transfers</source>
            <comment>nc</comment>
            <translation>otwórz transfery</translation>
        </message>
        <message>
            <source>Compose mail</source>
            <comment>nc</comment>
            <translation>Napisz e-mail</translation>
        </message>
        <message>
            <source>mute</source>
            <comment>nc</comment>
            <translation>wycisz</translation>
        </message>
        <message>
            <source>show/hide descriptions in roster</source>
            <comment>nc</comment>
            <translation>pokaż/ukryj opisy na liście kontaktów</translation>
        </message>
        <message>
            <source>next filter</source>
            <comment>nc</comment>
            <translation>następny filtr</translation>
        </message>
        <message>
            <source>previous filter</source>
            <comment>nc</comment>
            <translation>poprzedni filtr</translation>
        </message>
        <message>
            <source>show menu</source>
            <comment>nc</comment>
            <translation>pokaż menu</translation>
        </message>
        <message>
            <source>edit contact</source>
            <comment>nc</comment>
            <translation>edytuj kontakt</translation>
        </message>
        <message>
            <source>close</source>
            <comment>nc</comment>
            <translation>zamknij</translation>
        </message>
        <message>
            <source>minimize</source>
            <comment>nc</comment>
            <translation>minimalizuj</translation>
        </message>
        <message>
            <source>send message</source>
            <comment>nc</comment>
            <translation>wyślij wiadomość</translation>
        </message>
        <message>
            <source>rename</source>
            <comment>nc</comment>
            <translation>zmień nazwę</translation>
        </message>
        <message>
            <source>%1s</source>
            <comment>last activity</comment>
            <translation>%1 s</translation>
        </message>
        <message>
            <source>close all others</source>
            <comment>nc</comment>
            <translation>zamknij wszystkie pozostałe</translation>
        </message>
        <message>
            <source>detach</source>
            <comment>nc</comment>
            <translation>odłącz</translation>
        </message>
        <message>
            <source>Loading plugin %1</source>
            <comment>string displaying currently loaded plugin name</comment>
            <translation>Wczytywanie wtyczki %1</translation>
        </message>
        <message>
            <source>sms</source>
            <comment>sms sending service name</comment>
            <translation>sms</translation>
        </message>
        <message>
            <source>Move the crosshair over the desired window</source>
            <comment>nc</comment>
            <translation>Przesuń celownik nad wybrane okno</translation>
        </message>
        <message>
            <source>Gadu</source>
            <comment>message box title</comment>
            <translation>Gadu</translation>
        </message>
        <message>
            <source>Other gg sessions: %1</source>
            <comment>gg</comment>
            <translation>Inne sesje GG: %1</translation>
        </message>
        <message>
            <source>GG live message: %1</source>
            <comment>nc</comment>
            <translation>Wiadomość GG live: %1</translation>
        </message>
        <message>
            <source>Can't open file</source>
            <comment>nc</comment>
            <translation>Nie można otworzyć pliku</translation>
        </message>
        <message>
            <source>Graphic status:
</source>
            <comment>gg</comment>
            <translation>Status graficzny:
</translation>
        </message>
        <message>
            <source>Show multimedia</source>
            <comment>friendly plugin name</comment>
            <translation>Pokazuj multimedia</translation>
        </message>
        <message>
            <source>Download and show images/movies from links</source>
            <comment>showimage</comment>
            <translation>Pobieraj i pokazuj obrazy i filmy z odnośników</translation>
        </message>
        <message>
            <source>Contacts</source>
            <comment>default group name for contacts</comment>
            <translation>Kontakty</translation>
        </message>
        <message>
            <source>Temporary contacts</source>
            <comment>group name for temporary contacts (not added by user)</comment>
            <translation>Kontakty tymczasowe</translation>
        </message>
        <message>
            <source>Contacts</source>
            <comment>default group name</comment>
            <translation>Kontakty</translation>
        </message>
        <message>
            <source>The update folder %1 cannot be used: it must be a folder of your own that no one else can open.</source>
            <comment>nc</comment>
            <translation>Nie można użyć katalogu aktualizacji %1: musi to być Twój własny katalog, którego nikt inny nie może otworzyć.</translation>
        </message>
        <message>
            <source>p2p</source>
            <comment>service name</comment>
            <translation>p2p</translation>
        </message>
        <message>
            <source>The avatar service's link is not secure: nothing was sent.</source>
            <comment>avatar service link not secure</comment>
            <translation>Odnośnik usługi awatarów nie jest bezpieczny: niczego nie wysłano.</translation>
        </message>
        <message>
            <source>Request authorization</source>
            <comment>ask person for authorization</comment>
            <translation>Poproś o autoryzację</translation>
        </message>
        <message>
            <source>You have been kicked. Reason: %1</source>
            <translation>Zostałeś(aś) wyrzucony(a). Powód: %1</translation>
        </message>
        <message>
            <source>Buddy %1 have been kicked</source>
            <translation>Kontakt %1 został wyrzucony</translation>
        </message>
        <message>
            <source>Buddy %1 have been kicked. Reason: %2</source>
            <translation>Kontakt %1 został wyrzucony. Powód: %2</translation>
        </message>
        <message>
            <source>Conference</source>
            <translation>Konferencja</translation>
        </message>
        <message>
            <source>User %1 invites you to conference. Do you want to join?</source>
            <translation>Użytkownik %1 zaprasza Cię do konferencji. Czy chcesz dołączyć?</translation>
        </message>
        <message>
            <source>Public</source>
            <translation>Publiczny</translation>
        </message>
        <message>
            <source>Permanent</source>
            <translation>Stały</translation>
        </message>
        <message>
            <source>Anonymous</source>
            <translation>Anonimowy</translation>
        </message>
        <message>
            <source>For members</source>
            <translation>Dla członków</translation>
        </message>
        <message>
            <source>Moderated</source>
            <translation>Moderowany</translation>
        </message>
        <message>
            <source>Nick is in use, choose different nick</source>
            <translation>Pseudonim jest zajęty, wybierz inny</translation>
        </message>
        <message>
            <source>Room name is in use. Choose different name</source>
            <translation>Nazwa pokoju jest zajęta. Wybierz inną</translation>
        </message>
        <message>
            <source>You are in too many rooms</source>
            <translation>Jesteś w zbyt wielu pokojach</translation>
        </message>
        <message>
            <source>You are banned</source>
            <translation>Zostałeś(aś) zbanowany(a)</translation>
        </message>
        <message>
            <source>No such room</source>
            <translation>Nie ma takiego pokoju</translation>
        </message>
        <message>
            <source>Too many registed nicks</source>
            <translation>Zarejestrowano zbyt wiele pseudonimów</translation>
        </message>
        <message>
            <source>Too many created rooms</source>
            <translation>Utworzono zbyt wiele pokoi</translation>
        </message>
        <message>
            <source>Conference</source>
            <comment>chats</comment>
            <translation>Konferencja</translation>
        </message>
        <message>
            <source>No video device found</source>
            <comment>nc</comment>
            <translation>Nie znaleziono urządzenia wideo</translation>
        </message>
        <message>
            <source>Name</source>
            <comment>person name</comment>
            <translation>Imię</translation>
        </message>
        <message>
            <source>Surname</source>
            <comment>person surname</comment>
            <translation>Nazwisko</translation>
        </message>
        <message>
            <source>E-mail</source>
            <comment>nc</comment>
            <translation>E-mail</translation>
        </message>
        <message>
            <source>City</source>
            <comment>address city</comment>
            <translation>Miejscowość</translation>
        </message>
        <message>
            <source>Notes</source>
            <comment>nc</comment>
            <translation>Notatki</translation>
        </message>
        <message>
            <source>Phone</source>
            <comment>phone number</comment>
            <translation>Telefon</translation>
        </message>
        <message>
            <source>Import</source>
            <comment>importer</comment>
            <translation>Importuj</translation>
        </message>
        <message>
            <source>Can't find options.dat file</source>
            <comment>archive importer</comment>
            <translation>Nie można znaleźć pliku options.dat</translation>
        </message>
        <message>
            <source>Profile name %1 cannot be used: not imported</source>
            <comment>archive importer</comment>
            <translation>Nazwy profilu %1 nie można użyć: nie zaimportowano</translation>
        </message>
        <message>
            <source>Profile %1 could not be created</source>
            <comment>archive importer</comment>
            <translation>Nie można utworzyć profilu %1</translation>
        </message>
        <message>
            <source>Imported contacts for profile %1</source>
            <comment>archive importer</comment>
            <translation>Zaimportowano kontakty profilu %1</translation>
        </message>
        <message>
            <source>Imported settings for profile %1</source>
            <comment>archive importer</comment>
            <translation>Zaimportowano ustawienia profilu %1</translation>
        </message>
        <message>
            <source>Private status</source>
            <comment>gg private status</comment>
            <translation>Status prywatny</translation>
        </message>
        <message>
            <source>Phones</source>
            <comment>group name</comment>
            <translation>Telefony</translation>
        </message>
        <message>
            <source>Notification rules of %1 left as they were: %2</source>
            <comment>archive importer</comment>
            <translation>Reguły powiadomień %1 pozostawiono bez zmian: %2</translation>
        </message>
        <message>
            <source>Notification rules of %1 not stored: %2</source>
            <comment>archive importer</comment>
            <translation>Nie zapisano reguł powiadomień %1: %2</translation>
        </message>
        <message>
            <source>status</source>
            <comment>account presence preferences group in settings panel</comment>
            <translation>status</translation>
        </message>
        <message>
            <source>archive</source>
            <comment>archive settings group name in preferences panel</comment>
            <translation>archiwum</translation>
        </message>
        <message>
            <source>chat</source>
            <comment>chat settings group name</comment>
            <translation>rozmowa</translation>
        </message>
        <message>
            <source>roster</source>
            <comment>contact list perferences in settings panel</comment>
            <translation>lista kontaktów</translation>
        </message>
        <message>
            <source>Sticky</source>
            <comment>sticky notification, stays visible until user accepts it</comment>
            <translation>Przyklejony</translation>
        </message>
        <message>
            <source>Group</source>
            <comment>group similar notifications into one notification</comment>
            <translation>Grupa</translation>
        </message>
        <message>
            <source>the profile name cannot name a folder</source>
            <comment>archive importer</comment>
            <translation>nazwa profilu nie może wskazywać katalogu</translation>
        </message>
        <message>
            <source>no archive to import into</source>
            <comment>archive importer</comment>
            <translation>brak archiwum, do którego można importować</translation>
        </message>
        <message>
            <source>no owner account</source>
            <comment>archive importer</comment>
            <translation>brak konta właściciela</translation>
        </message>
        <message>
            <source>Importing archive from profile %1</source>
            <comment>archive importer</comment>
            <translation>Importowanie archiwum profilu %1</translation>
        </message>
        <message>
            <source>the archive could not be copied aside</source>
            <comment>archive importer</comment>
            <translation>nie można odłożyć kopii archiwum</translation>
        </message>
        <message>
            <source>Loading chats.idx file...</source>
            <comment>archive importer</comment>
            <translation>Wczytywanie pliku chats.idx...</translation>
        </message>
        <message>
            <source>File chats.idx for profile %1 not found</source>
            <comment>archive imoporter</comment>
            <translation>Nie znaleziono pliku chats.idx profilu %1</translation>
        </message>
        <message>
            <source>Importing chats...</source>
            <comment>archive importer</comment>
            <translation>Importowanie rozmów...</translation>
        </message>
        <message>
            <source>an owner could not be stored</source>
            <comment>archive importer</comment>
            <translation>nie można zapisać właściciela</translation>
        </message>
        <message>
            <source>a contact could not be stored</source>
            <comment>archive importer</comment>
            <translation>nie można zapisać kontaktu</translation>
        </message>
        <message>
            <source>chats.dat cannot be read</source>
            <comment>archive importer</comment>
            <translation>nie można odczytać pliku chats.dat</translation>
        </message>
        <message>
            <source>chats.dat is damaged at byte %1</source>
            <comment>archive importer</comment>
            <translation>plik chats.dat jest uszkodzony w bajcie %1</translation>
        </message>
        <message>
            <source>Importing SMS...</source>
            <comment>archive importer</comment>
            <translation>Importowanie SMS...</translation>
        </message>
        <message>
            <source>stopped</source>
            <comment>archive importer</comment>
            <translation>zatrzymano</translation>
        </message>
        <message>
            <source>Imported %1 chats in %2 conversations and %3 SMS</source>
            <comment>archive imoporter</comment>
            <translation>Zaimportowano %1 wiadomości w %2 rozmowach oraz %3 SMS</translation>
        </message>
        <message>
            <source> (%1 damaged records skipped)</source>
            <comment>archive importer</comment>
            <translation> (pominięto uszkodzonych rekordów: %1)</translation>
        </message>
        <message>
            <source>Saving database. Please wait...</source>
            <comment>archive importer</comment>
            <translation>Zapisywanie bazy danych. Proszę czekać...</translation>
        </message>
        <message>
            <source>Archive of profile %1 not imported: %2</source>
            <comment>archive importer</comment>
            <translation>Nie zaimportowano archiwum profilu %1: %2</translation>
        </message>
        <message>
            <source>Finished</source>
            <comment>archive importer</comment>
            <translation>Zakończone</translation>
        </message>
        <message>
            <source>Remove</source>
            <comment>nc</comment>
            <translation>Usuń</translation>
        </message>
        <message>
            <source>Add to contacts</source>
            <comment>nc</comment>
            <translation>Dodaj do kontaktów</translation>
        </message>
        <message>
            <source>receipents</source>
            <comment>people participating in conversation</comment>
            <translation>Odbiorcy</translation>
        </message>
        <message>
            <source>date</source>
            <comment>conversation date</comment>
            <translation>Data</translation>
        </message>
        <message>
            <source>sender</source>
            <comment>conversation owner</comment>
            <translation>Nadawca</translation>
        </message>
        <message>
            <source>All messages</source>
            <comment>display all messages in archive</comment>
            <translation>Wszystkie wiadomości</translation>
        </message>
        <message>
            <source>Today messages</source>
            <translation>Wiadomości z dzisiaj</translation>
        </message>
        <message>
            <source>Yesterday messages</source>
            <translation>Wiadomości z wczoraj</translation>
        </message>
        <message>
            <source>Last week messages</source>
            <translation>Wiadomości z ostatniego tygodnia</translation>
        </message>
        <message>
            <source>Last month messages</source>
            <translation>Wiadomości z ostatniego miesiąca</translation>
        </message>
        <message>
            <source>Messages before</source>
            <comment>in sentence 'Messages before date'</comment>
            <translation>Wiadomości przed</translation>
        </message>
        <message>
            <source>Messages after</source>
            <comment>in sentence 'Message after date'</comment>
            <translation>Wiadomości po</translation>
        </message>
        <message>
            <source>Between</source>
            <comment>in sentence 'between xxxx and yyyy'</comment>
            <translation>Pomiędzy</translation>
        </message>
        <message>
            <source>and</source>
            <comment>in sentence 'between xxxx and yyyy'</comment>
            <translation>i</translation>
        </message>
        <message>
            <source>conversation with %1</source>
            <comment>window title, %1 = contact name</comment>
            <translation>Rozmowa z %1</translation>
        </message>
        <message>
            <source>delete selected conversations</source>
            <comment>nc</comment>
            <translation>Usuń zaznaczone rozmowy</translation>
        </message>
        <message>
            <source>delete all displayed conversations</source>
            <comment>nc</comment>
            <translation>Usuń wszystkie wyświetlone rozmowy</translation>
        </message>
        <message>
            <source>delete whole archive</source>
            <comment>nc</comment>
            <translation>Usuń całe archiwum</translation>
        </message>
        <message>
            <source>Any</source>
            <comment>all conversations</comment>
            <translation>Dowolnie</translation>
        </message>
        <message>
            <source>Today</source>
            <comment>only from today</comment>
            <translation>Dzisiaj</translation>
        </message>
        <message>
            <source>Yesterday</source>
            <comment>only from yesterday</comment>
            <translation>Wczoraj</translation>
        </message>
        <message>
            <source>Last week</source>
            <comment>conversations from last week</comment>
            <translation>Ostatni tydzień</translation>
        </message>
        <message>
            <source>Last month</source>
            <comment>nc</comment>
            <translation>Ostatni miesiąc</translation>
        </message>
        <message>
            <source>Before</source>
            <comment>before choosen date</comment>
            <translation>Przed</translation>
        </message>
        <message>
            <source>After</source>
            <comment>after choosen date</comment>
            <translation>Po</translation>
        </message>
        <message>
            <source>Beetween</source>
            <comment>date period</comment>
            <translation>Pomiędzy</translation>
        </message>
        <message>
            <source>Set</source>
            <comment>set avatar</comment>
            <translation>Ustaw</translation>
        </message>
        <message>
            <source>Set avatar</source>
            <comment>VeskAvatarEditWidget</comment>
            <translation>Ustaw awatar</translation>
        </message>
        <message>
            <source>Choose...</source>
            <comment>choose file</comment>
            <translation>Wybierz...</translation>
        </message>
        <message>
            <source>Cancel</source>
            <comment>reject dialog</comment>
            <translation>Anuluj</translation>
        </message>
        <message>
            <source>Recent Pictures</source>
            <comment>recently used pictures list</comment>
            <translation>Ostatnie obrazy</translation>
        </message>
        <message>
            <source>Choose image</source>
            <comment>choose file window title</comment>
            <translation>Wybierz obraz</translation>
        </message>
        <message>
            <source>Images</source>
            <comment>file choose filter name</comment>
            <translation>Obrazy</translation>
        </message>
        <message>
            <source>The avatar could not be saved: %1</source>
            <comment>avatar file write error</comment>
            <translation>Nie można zapisać awatara: %1</translation>
        </message>
        <message>
            <source>Add buddy</source>
            <comment>add buddy dialog title</comment>
            <translation>Dodaj kontakt</translation>
        </message>
        <message>
            <source>Editing %1 on account %2 (%3)</source>
            <comment>%1 = contact id, %2 = account id, %3 = protocol name, contact editing window title</comment>
            <translation>Edycja %1 na koncie %2 (%3)</translation>
        </message>
        <message>
            <source>Error</source>
            <comment>message box title</comment>
            <translation>Błąd</translation>
        </message>
        <message>
            <source>User already exists: %1(%2)</source>
            <comment>buddy dialog</comment>
            <translation>Użytkownik już istnieje: %1(%2)</translation>
        </message>
        <message>
            <source>Create chat window</source>
            <comment>window title of 'new chat window' dialog</comment>
            <translation>Otwórz okno rozmowy</translation>
        </message>
        <message>
            <source>From:</source>
            <comment>account choosen to use for conversation in 'new chat window' dialog</comment>
            <translation>Od:</translation>
        </message>
        <message>
            <source>With:</source>
            <comment>contact choosen to begin conversation in 'new chat window' dialog</comment>
            <translation>Z:</translation>
        </message>
        <message>
            <source>Start</source>
            <comment>start conversation button in 'new chat window dialog'</comment>
            <translation>Start</translation>
        </message>
        <message>
            <source>Chats</source>
            <comment>chats window title</comment>
            <translation>Pokoje</translation>
        </message>
        <message>
            <source>Unregister nick</source>
            <comment>vesk chats</comment>
            <translation>Wyrejestruj pseudonim</translation>
        </message>
        <message>
            <source>Delete room</source>
            <comment>nc</comment>
            <translation>Usuń pokój</translation>
        </message>
        <message>
            <source>Add to favorites</source>
            <comment>nc</comment>
            <translation>Dodaj do ulubionych</translation>
        </message>
        <message>
            <source>Error</source>
            <comment>nc</comment>
            <translation>Błąd</translation>
        </message>
        <message>
            <source>You have to choose group</source>
            <comment>vesk chats</comment>
            <translation>Musisz wybrać grupę</translation>
        </message>
        <message>
            <source>Room name is empty!</source>
            <comment>vesk chats</comment>
            <translation>Nazwa pokoju jest pusta!</translation>
        </message>
        <message>
            <source>Delete room</source>
            <comment>message box title</comment>
            <translation>Usuń pokój</translation>
        </message>
        <message>
            <source>Do you want to delete room ?</source>
            <comment>nc</comment>
            <translation>Czy usunąć pokój?</translation>
        </message>
        <message>
            <source>This user is not authorized</source>
            <comment>information about current user authorization displayed in chat window</comment>
            <translation>Ten użytkownik nie jest autoryzowany</translation>
        </message>
        <message>
            <source>Clear conversation</source>
            <comment>nc</comment>
            <translation>Wyczyść rozmowę</translation>
        </message>
        <message>
            <source>Do you want to clear current conversation?</source>
            <comment>nc</comment>
            <translation>Czy wyczyścić bieżącą rozmowę?</translation>
        </message>
        <message>
            <source>chat window</source>
            <comment>nc</comment>
            <translation>okno rozmowy</translation>
        </message>
        <message>
            <source>%1d %2h %3m</source>
            <comment>expire time</comment>
            <translation>%1d %2h %3m</translation>
        </message>
        <message>
            <source>Conference</source>
            <comment>nc</comment>
            <translation>Konferencja</translation>
        </message>
        <message>
            <source>%1(%2), %3, buddies: %4</source>
            <comment>vesk chats</comment>
            <translation>%1(%2), %3, kontakty: %4</translation>
        </message>
        <message>
            <source>%1(%2) buddies: %3</source>
            <comment>vesk chats</comment>
            <translation>%1(%2) kontakty: %3</translation>
        </message>
        <message>
            <source>%1[%2] joined chat</source>
            <comment>chats</comment>
            <translation>%1[%2] dołączył(a) do czatu</translation>
        </message>
        <message>
            <source>%1 joined chat</source>
            <comment>chats</comment>
            <translation>%1 dołączył(a) do czatu</translation>
        </message>
        <message>
            <source>%1[%2] left chat</source>
            <comment>chats</comment>
            <translation>%1[%2] opuścił(a) czat</translation>
        </message>
        <message>
            <source>%1 left chat</source>
            <comment>chats</comment>
            <translation>%1 opuścił(a) czat</translation>
        </message>
        <message>
            <source>You've left chat</source>
            <comment>chats</comment>
            <translation>Opuściłeś(aś) czat</translation>
        </message>
        <message>
            <source>topic changed to %1</source>
            <comment>chats</comment>
            <translation>temat zmieniony na %1</translation>
        </message>
        <message>
            <source>start logging</source>
            <comment>nc</comment>
            <translation>rozpocznij zapisywanie</translation>
        </message>
        <message>
            <source>stop logging</source>
            <comment>nc</comment>
            <translation>zatrzymaj zapisywanie</translation>
        </message>
        <message>
            <source>Do you want to remove contact %1?</source>
            <comment>removing contact from list confirmation</comment>
            <translation>Czy usunąć kontakt %1?</translation>
        </message>
        <message>
            <source>Chats error</source>
            <comment>vesk chats</comment>
            <translation>Błąd pokoju rozmów</translation>
        </message>
        <message>
            <source>No account with chats support found</source>
            <comment>vesk chats</comment>
            <translation>Nie znaleziono konta obsługującego pokoje rozmów</translation>
        </message>
        <message>
            <source>Roster</source>
            <comment>mail switch button</comment>
            <translation>Lista kontaktów</translation>
        </message>
        <message>
            <source>Mail</source>
            <comment>mail switch button</comment>
            <translation>Poczta</translation>
        </message>
        <message>
            <source>Save file</source>
            <comment>nc</comment>
            <translation>Zapisz plik</translation>
        </message>
        <message>
            <source>The file could not be written.</source>
            <comment>nc</comment>
            <translation>Nie można zapisać pliku.</translation>
        </message>
        <message>
            <source>main window</source>
            <comment>main window perferences in settings panel</comment>
            <translation>okno główne</translation>
        </message>
        <message>
            <source>Settings</source>
            <comment>settings action in menu</comment>
            <translation>Ustawienia</translation>
        </message>
        <message>
            <source>Logout All</source>
            <comment>accounts menu</comment>
            <translation>Wyloguj wszystkie</translation>
        </message>
        <message>
            <source>Manage</source>
            <comment>manage profiles</comment>
            <translation>Zarządzaj</translation>
        </message>
        <message>
            <source>Change password</source>
            <comment>manage profiles</comment>
            <translation>Zmień hasło</translation>
        </message>
        <message>
            <source>Enter password</source>
            <comment>nc</comment>
            <translation>Podaj hasło</translation>
        </message>
        <message>
            <source>Wrong password</source>
            <comment>nc</comment>
            <translation>Błędne hasło</translation>
        </message>
        <message>
            <source>Confirm password</source>
            <comment>nc</comment>
            <translation>Potwierdź hasło</translation>
        </message>
        <message>
            <source>Passwords don't match</source>
            <comment>nc</comment>
            <translation>Hasła nie są zgodne</translation>
        </message>
        <message>
            <source>unread messages:</source>
            <comment>nc</comment>
            <translation>nieprzeczytane wiadomości:</translation>
        </message>
        <message>
            <source>
Description: </source>
            <comment>nc</comment>
            <translation>
Opis: </translation>
        </message>
        <message>
            <source>click to set status</source>
            <comment>descriptive presence field default value</comment>
            <translation>kliknij, aby ustawić status</translation>
        </message>
        <message>
            <source>Information</source>
            <comment>nc</comment>
            <translation>Informacja</translation>
        </message>
        <message>
            <source>Sounds muted</source>
            <comment>mutting notiffication</comment>
            <translation>Dźwięki wyciszone</translation>
        </message>
        <message>
            <source>Sounds unmuted</source>
            <comment>mutting notification</comment>
            <translation>Dźwięki włączone</translation>
        </message>
        <message>
            <source>Quit</source>
            <comment>quit application</comment>
            <translation>Zakończ</translation>
        </message>
        <message>
            <source>Reconnecting accounts:
</source>
            <comment>nc</comment>
            <translation>Ponowne łączenie kont:
</translation>
        </message>
        <message>
            <source>Manage</source>
            <comment>nc</comment>
            <translation>Zarządzaj</translation>
        </message>
        <message>
            <source>Filters</source>
            <comment>nc</comment>
            <translation>Filtry</translation>
        </message>
        <message>
            <source>Logging in completed successfully. Your presence was set to:</source>
            <comment>nc</comment>
            <translation>Logowanie zakończone pomyślnie. Ustawiono status:</translation>
        </message>
        <message>
            <source>Login failed</source>
            <comment>nc</comment>
            <translation>Logowanie nie powiodło się</translation>
        </message>
        <message>
            <source>Nick</source>
            <comment>nc</comment>
            <translation>Pseudonim</translation>
        </message>
        <message>
            <source>ID</source>
            <comment>nc</comment>
            <translation>ID</translation>
        </message>
        <message>
            <source>Name</source>
            <comment>nc</comment>
            <translation>Nazwa</translation>
        </message>
        <message>
            <source>Name Surname</source>
            <comment>nc</comment>
            <translation>Imię Nazwisko</translation>
        </message>
        <message>
            <source>Surname Name</source>
            <comment>nc</comment>
            <translation>Nazwisko Imię</translation>
        </message>
        <message>
            <source>Account:</source>
            <comment>field in pubdir search</comment>
            <translation>Konto:</translation>
        </message>
        <message>
            <source>User id:</source>
            <comment>field in pubdir search</comment>
            <translation>Identyfikator użytkownika:</translation>
        </message>
        <message>
            <source>Advanced</source>
            <comment>advanced search options</comment>
            <translation>Zaawansowane</translation>
        </message>
        <message>
            <source>Identifier</source>
            <comment>contact id</comment>
            <translation>Identyfikator</translation>
        </message>
        <message>
            <source>The chosen account is not connected.</source>
            <comment>pubdir search</comment>
            <translation>Wybrane konto nie jest połączone.</translation>
        </message>
        <message>
            <source>No results found for given criteria.</source>
            <comment>nc</comment>
            <translation>Nie znaleziono wyników dla podanych kryteriów.</translation>
        </message>
        <message>
            <source>Search result</source>
            <comment>nc</comment>
            <translation>Wyniki wyszukiwania</translation>
        </message>
        <message>
            <source>Simple search</source>
            <comment>simple search form</comment>
            <translation>Wyszukiwanie proste</translation>
        </message>
        <message>
            <source>Advanced search</source>
            <comment>advanced search form</comment>
            <translation>Wyszukiwanie zaawansowane</translation>
        </message>
        <message>
            <source>Registration assistant</source>
            <comment>reg_wiz</comment>
            <translation>Asystent rejestracji</translation>
        </message>
        <message>
            <source>Import assistant</source>
            <comment>reg_wiz</comment>
            <translation>Asystent importu</translation>
        </message>
        <message>
            <source>Vesk7 - First run assistant</source>
            <comment>reg_wiz</comment>
            <translation>Vesk7 – asystent pierwszego uruchomienia</translation>
        </message>
        <message>
            <source>The profile could not be created or loaded. Nothing was saved.</source>
            <comment>nc</comment>
            <translation>Nie można utworzyć ani wczytać profilu. Niczego nie zapisano.</translation>
        </message>
        <message>
            <source>The account could not be saved.</source>
            <comment>nc</comment>
            <translation>Nie można zapisać konta.</translation>
        </message>
        <message>
            <source>No registration page is configured for this installation.</source>
            <comment>nc</comment>
            <translation>Ta instalacja nie ma skonfigurowanej strony rejestracji.</translation>
        </message>
        <message>
            <source>The registration page could not be loaded. Please try again later.</source>
            <comment>nc</comment>
            <translation>Nie można wczytać strony rejestracji. Spróbuj ponownie później.</translation>
        </message>
        <message>
            <source>The registration page's answer is incomplete. No account was saved.</source>
            <comment>nc</comment>
            <translation>Odpowiedź strony rejestracji jest niepełna. Nie zapisano konta.</translation>
        </message>
        <message>
            <source>The registration page's answer holds no valid login and password. No account was saved.</source>
            <comment>nc</comment>
            <translation>Odpowiedź strony rejestracji nie zawiera poprawnego loginu i hasła. Nie zapisano konta.</translation>
        </message>
        <message>
            <source>Select directory with old VeskNet settings</source>
            <comment>nc</comment>
            <translation>Wybierz katalog ze starymi ustawieniami VeskNet</translation>
        </message>
        <message>
            <source>Found Settings directory</source>
            <comment>nc</comment>
            <translation>Znaleziono katalog ustawień</translation>
        </message>
        <message>
            <source>No profiles found in Vesk directory</source>
            <comment>nc</comment>
            <translation>Nie znaleziono profili w katalogu Vesk</translation>
        </message>
        <message>
            <source>Profiles file not found. Enter valid path</source>
            <comment>nc</comment>
            <translation>Nie znaleziono pliku profili. Podaj prawidłową ścieżkę</translation>
        </message>
        <message>
            <source>Finished</source>
            <comment>nc</comment>
            <translation>Zakończone</translation>
        </message>
        <message>
            <source>is</source>
            <comment>nc</comment>
            <translation>jest</translation>
        </message>
        <message>
            <source>is not</source>
            <comment>nc</comment>
            <translation>nie jest</translation>
        </message>
        <message>
            <source>presence</source>
            <comment>filter name</comment>
            <translation>status</translation>
        </message>
        <message>
            <source>presence %1 %2</source>
            <comment>roster filter</comment>
            <translation>status %1 %2</translation>
        </message>
        <message>
            <source>contains</source>
            <comment>nc</comment>
            <translation>zawiera</translation>
        </message>
        <message>
            <source>does not contain</source>
            <comment>nc</comment>
            <translation>nie zawiera</translation>
        </message>
        <message>
            <source>match exactly</source>
            <comment>nc</comment>
            <translation>pasuje dokładnie</translation>
        </message>
        <message>
            <source>is not empty</source>
            <comment>nc</comment>
            <translation>nie jest pusty</translation>
        </message>
        <message>
            <source>display</source>
            <comment>filter name</comment>
            <translation>nazwa wyświetlana</translation>
        </message>
        <message>
            <source>display %1</source>
            <comment>roster filter</comment>
            <translation>nazwa wyświetlana %1</translation>
        </message>
        <message>
            <source>id</source>
            <comment>filter name</comment>
            <translation>id</translation>
        </message>
        <message>
            <source>id %1</source>
            <comment>roster filter</comment>
            <translation>id %1</translation>
        </message>
        <message>
            <source>description</source>
            <comment>filter name</comment>
            <translation>opis</translation>
        </message>
        <message>
            <source>description %1</source>
            <comment>roster filter</comment>
            <translation>opis %1</translation>
        </message>
        <message>
            <source>protocol</source>
            <comment>filter name</comment>
            <translation>protokół</translation>
        </message>
        <message>
            <source>protocol %1 %2</source>
            <comment>roster filter</comment>
            <translation>protokół %1 %2</translation>
        </message>
        <message>
            <source>account</source>
            <comment>filter name</comment>
            <translation>konto</translation>
        </message>
        <message>
            <source>account %1 %2</source>
            <comment>roster filter</comment>
            <translation>konto %1 %2</translation>
        </message>
        <message>
            <source>group</source>
            <comment>nc</comment>
            <translation>grupa</translation>
        </message>
        <message>
            <source>tags</source>
            <comment>filter name</comment>
            <translation>etykiety</translation>
        </message>
        <message>
            <source>tags: %1</source>
            <comment>filter name</comment>
            <translation>etykiety: %1</translation>
        </message>
        <message>
            <source>main theme</source>
            <comment>theme type label</comment>
            <translation>motyw główny</translation>
        </message>
        <message>
            <source>chat theme</source>
            <comment>theme type label</comment>
            <translation>motyw rozmowy</translation>
        </message>
        <message>
            <source>emoticons theme</source>
            <comment>theme type label</comment>
            <translation>motyw emotikon</translation>
        </message>
        <message>
            <source>roster theme</source>
            <comment>theme type label</comment>
            <translation>motyw listy kontaktów</translation>
        </message>
        <message>
            <source>notify theme</source>
            <comment>theme type label</comment>
            <translation>motyw powiadomień</translation>
        </message>
        <message>
            <source>sound theme</source>
            <comment>theme type label</comment>
            <translation>motyw dźwięków</translation>
        </message>
        <message>
            <source>tooltip theme</source>
            <comment>theme type label</comment>
            <translation>motyw dymków</translation>
        </message>
        <message>
            <source>General</source>
            <comment>nc</comment>
            <translation>Ogólne</translation>
        </message>
        <message>
            <source>Main window</source>
            <comment>nc</comment>
            <translation>Okno główne</translation>
        </message>
        <message>
            <source>Status</source>
            <comment>nc</comment>
            <translation>Status</translation>
        </message>
        <message>
            <source>Chat</source>
            <comment>nc</comment>
            <translation>Rozmowa</translation>
        </message>
        <message>
            <source>Proxy</source>
            <comment>nc</comment>
            <translation>Proxy</translation>
        </message>
        <message>
            <source>Associations</source>
            <comment>nc</comment>
            <translation>Skojarzenia</translation>
        </message>
        <message>
            <source>Buddy tooltip</source>
            <comment>nc</comment>
            <translation>Dymek kontaktu</translation>
        </message>
        <message>
            <source>Audio/Video</source>
            <comment>nc</comment>
            <translation>Dźwięk i obraz</translation>
        </message>
        <message>
            <source>Privacy</source>
            <comment>nc</comment>
            <translation>Prywatność</translation>
        </message>
        <message>
            <source>Default programs</source>
            <comment>nc</comment>
            <translation>Programy domyślne</translation>
        </message>
        <message>
            <source>History</source>
            <comment>nc</comment>
            <translation>Historia</translation>
        </message>
        <message>
            <source>Roster</source>
            <comment>nc</comment>
            <translation>Lista kontaktów</translation>
        </message>
        <message>
            <source>Shortcuts</source>
            <comment>nc</comment>
            <translation>Skróty klawiszowe</translation>
        </message>
        <message>
            <source>Events</source>
            <comment>nc</comment>
            <translation>Zdarzenia</translation>
        </message>
        <message>
            <source>Sounds</source>
            <comment>nc</comment>
            <translation>Dźwięki</translation>
        </message>
        <message>
            <source>Look and Feel</source>
            <comment>nc</comment>
            <translation>Wygląd</translation>
        </message>
        <message>
            <source>Default Programs</source>
            <comment>nc</comment>
            <translation>Programy domyślne</translation>
        </message>
        <message>
            <source>Plugins</source>
            <comment>nc</comment>
            <translation>Wtyczki</translation>
        </message>
        <message>
            <source>Protocols</source>
            <comment>nc</comment>
            <translation>Protokoły</translation>
        </message>
        <message>
            <source>Tooltips</source>
            <comment>nc</comment>
            <translation>Dymki</translation>
        </message>
        <message>
            <source>Restart needed</source>
            <comment>nc</comment>
            <translation>Wymagane ponowne uruchomienie</translation>
        </message>
        <message>
            <source>Restart Vesk to apply changes</source>
            <comment>nc</comment>
            <translation>Uruchom Vesk ponownie, aby zastosować zmiany</translation>
        </message>
        <message>
            <source>default</source>
            <comment>defualt theme</comment>
            <translation>domyślny</translation>
        </message>
        <message>
            <source>presence and description</source>
            <comment>Advanced presence options</comment>
            <translation>status i opis</translation>
        </message>
        <message>
            <source>presence</source>
            <comment>Advanced presence options</comment>
            <translation>status</translation>
        </message>
        <message>
            <source>description</source>
            <comment>Advanced presence options</comment>
            <translation>opis</translation>
        </message>
        <message>
            <source>Logout accounts</source>
            <comment>nc</comment>
            <translation>Wyloguj konta</translation>
        </message>
        <message>
            <source>More</source>
            <comment>nc</comment>
            <translation>Więcej</translation>
        </message>
        <message>
            <source>Less...</source>
            <comment>hide advanced options</comment>
            <translation>Mniej...</translation>
        </message>
        <message>
            <source>More...</source>
            <comment>show advanced options</comment>
            <translation>Więcej...</translation>
        </message>
        <message>
            <source>Description to long</source>
            <comment>nc</comment>
            <translation>Opis jest za długi</translation>
        </message>
        <message>
            <source>Entered description is to long. Do you want to automaticly chop last %1 characters</source>
            <comment>status window</comment>
            <translation>Podany opis jest za długi. Czy automatycznie uciąć ostatnie znaki (%1)?</translation>
        </message>
        <message>
            <source>Yes</source>
            <comment>nc</comment>
            <translation>Tak</translation>
        </message>
        <message>
            <source>No</source>
            <comment>nc</comment>
            <translation>Nie</translation>
        </message>
        <message>
            <source>status change</source>
            <comment>account presence preferences group in settings panel</comment>
            <translation>zmiana statusu</translation>
        </message>
        <message>
            <source>peer</source>
            <comment>peer label transfer manager</comment>
            <translation>rozmówca</translation>
        </message>
        <message>
            <source>name</source>
            <comment>file name label transfer manager</comment>
            <translation>nazwa</translation>
        </message>
        <message>
            <source>size</source>
            <comment>file size label transfer manager</comment>
            <translation>rozmiar</translation>
        </message>
        <message>
            <source>progress</source>
            <comment>transfer progress transfer manager</comment>
            <translation>postęp</translation>
        </message>
        <message>
            <source>time</source>
            <comment>transfer eta transfer manager</comment>
            <translation>czas</translation>
        </message>
        <message>
            <source>speed</source>
            <comment>transfer speed transfer manager</comment>
            <translation>prędkość</translation>
        </message>
        <message>
            <source>File execution</source>
            <comment>launching file from transfer manager, message box title</comment>
            <translation>Uruchamianie pliku</translation>
        </message>
        <message>
            <source>Do you want to execute file %1</source>
            <comment>launching file from transfer manager, confirmation</comment>
            <translation>Czy uruchomić plik %1?</translation>
        </message>
        <message>
            <source>Auto Blocker</source>
            <comment>friendly plugin name</comment>
            <translation>Automatyczne blokowanie</translation>
        </message>
        <message>
            <source>Blocks spam messages</source>
            <comment>blocker</comment>
            <translation>Blokuje wiadomości ze spamem</translation>
        </message>
        <message>
            <source>Show messages only from contacts</source>
            <comment>blocker plugin</comment>
            <translation>Pokazuj wiadomości tylko od kontaktów</translation>
        </message>
        <message>
            <source>Blocker</source>
            <comment>friendly plugin name</comment>
            <translation>Blokowanie</translation>
        </message>
        <message>
            <source>Blocks unwanted messages</source>
            <comment>blocker</comment>
            <translation>Blokuje niechciane wiadomości</translation>
        </message>
        <message>
            <source>block</source>
            <comment>service label</comment>
            <translation>blokuj</translation>
        </message>
        <message>
            <source>Message blocked: </source>
            <comment>nc</comment>
            <translation>Wiadomość zablokowana: </translation>
        </message>
        <message>
            <source>Message box full. Message not delivered: </source>
            <comment>nc</comment>
            <translation>Skrzynka wiadomości jest pełna. Wiadomość nie została dostarczona: </translation>
        </message>
        <message>
            <source>Message not delivered: </source>
            <comment>nc</comment>
            <translation>Wiadomość nie została dostarczona: </translation>
        </message>
        <message>
            <source>gadu conference</source>
            <comment>nc</comment>
            <translation>konferencja gadu</translation>
        </message>
        <message>
            <source>Join conference</source>
            <comment>nc</comment>
            <translation>Dołącz do konferencji</translation>
        </message>
        <message>
            <source>Do you want to join conference with: %1</source>
            <comment>nc</comment>
            <translation>Czy dołączyć do konferencji z: %1?</translation>
        </message>
        <message>
            <source>Do you want to receive file %1 (%2) from %3?</source>
            <comment>nc</comment>
            <translation>Czy odebrać plik %1 (%2) od %3?</translation>
        </message>
        <message>
            <source>. The file already exists and will be overwritten!</source>
            <comment>nc</comment>
            <translation>. Plik już istnieje i zostanie nadpisany!</translation>
        </message>
        <message>
            <source>receiving file</source>
            <comment>gg</comment>
            <translation>odbieranie pliku</translation>
        </message>
        <message>
            <source>picture</source>
            <comment>service label</comment>
            <translation>obraz</translation>
        </message>
        <message>
            <source>file</source>
            <comment>service label</comment>
            <translation>plik</translation>
        </message>
        <message>
            <source>dc</source>
            <comment>service name</comment>
            <translation>dc</translation>
        </message>
        <message>
            <source>Graphic status:</source>
            <comment>gg</comment>
            <translation>Status graficzny:</translation>
        </message>
        <message>
            <source>show graphic status</source>
            <comment>gg</comment>
            <translation>pokazuj status graficzny</translation>
        </message>
        <message>
            <source>Private status off</source>
            <comment>gg</comment>
            <translation>Status prywatny wyłączony</translation>
        </message>
        <message>
            <source>Private status on</source>
            <comment>gg</comment>
            <translation>Status prywatny włączony</translation>
        </message>
        <message>
            <source>Import contact list from server</source>
            <comment>gg</comment>
            <translation>Importuj listę kontaktów z serwera</translation>
        </message>
        <message>
            <source>Export contact list to server</source>
            <comment>gg</comment>
            <translation>Eksportuj listę kontaktów na serwer</translation>
        </message>
        <message>
            <source>Import contact list from file</source>
            <comment>gg</comment>
            <translation>Importuj listę kontaktów z pliku</translation>
        </message>
        <message>
            <source>Export contact list to file</source>
            <comment>gg</comment>
            <translation>Eksportuj listę kontaktów do pliku</translation>
        </message>
        <message>
            <source>Erase contact list on server</source>
            <comment>gg</comment>
            <translation>Usuń listę kontaktów z serwera</translation>
        </message>
        <message>
            <source>Logout session (%1)</source>
            <comment>gg</comment>
            <translation>Wyloguj sesję (%1)</translation>
        </message>
        <message>
            <source>Search</source>
            <comment>gg</comment>
            <translation>Szukaj</translation>
        </message>
        <message>
            <source>Import user list</source>
            <comment>nc</comment>
            <translation>Importuj listę kontaktów</translation>
        </message>
        <message>
            <source>Do you want to import user list from server?</source>
            <comment>nc</comment>
            <translation>Czy zaimportować listę kontaktów z serwera?</translation>
        </message>
        <message>
            <source>Export user list</source>
            <comment>nc</comment>
            <translation>Eksportuj listę kontaktów</translation>
        </message>
        <message>
            <source>Do you want to export user list to server?</source>
            <comment>nc</comment>
            <translation>Czy wyeksportować listę kontaktów na serwer?</translation>
        </message>
        <message>
            <source>exported %1 users to server</source>
            <comment>gg</comment>
            <translation>wyeksportowano kontakty na serwer: %1</translation>
        </message>
        <message>
            <source>Erase user list</source>
            <comment>nc</comment>
            <translation>Usuń listę kontaktów</translation>
        </message>
        <message>
            <source>Do you want to erase user list on server?</source>
            <comment>nc</comment>
            <translation>Czy usunąć listę kontaktów z serwera?</translation>
        </message>
        <message>
            <source>erased user list on server</source>
            <comment>gg</comment>
            <translation>usunięto listę kontaktów z serwera</translation>
        </message>
        <message>
            <source>Choose file</source>
            <comment>nc</comment>
            <translation>Wybierz plik</translation>
        </message>
        <message>
            <source>could not read the user list</source>
            <comment>gg</comment>
            <translation>nie można odczytać listy kontaktów</translation>
        </message>
        <message>
            <source>imported %1 users</source>
            <comment>gg</comment>
            <translation>zaimportowano kontakty: %1</translation>
        </message>
        <message>
            <source>Sex</source>
            <comment>nc</comment>
            <translation>Płeć</translation>
        </message>
        <message>
            <source>Unspecified</source>
            <comment>field not specified</comment>
            <translation>Nie określono</translation>
        </message>
        <message>
            <source>Male</source>
            <comment>sex</comment>
            <translation>Mężczyzna</translation>
        </message>
        <message>
            <source>Female</source>
            <comment>sex</comment>
            <translation>Kobieta</translation>
        </message>
        <message>
            <source>Lets talk</source>
            <comment>presence type</comment>
            <translation>Porozmawiajmy</translation>
        </message>
        <message>
            <source>Do not disturb</source>
            <comment>presence type</comment>
            <translation>Nie przeszkadzać</translation>
        </message>
        <message>
            <source>Normal</source>
            <comment>subscription type</comment>
            <translation>Normalny</translation>
        </message>
        <message>
            <source>Blocked</source>
            <comment>subscription type</comment>
            <translation>Zablokowany</translation>
        </message>
        <message>
            <source>server</source>
            <comment>nc</comment>
            <translation>serwer</translation>
        </message>
        <message>
            <source>Wait for acknowledge after sending message</source>
            <comment>gg proto</comment>
            <translation>Czekaj na potwierdzenie po wysłaniu wiadomości</translation>
        </message>
        <message>
            <source>maximum picture size in KB</source>
            <comment>nc</comment>
            <translation>największy rozmiar obrazu w KB</translation>
        </message>
        <message>
            <source>manually specify server</source>
            <comment>gg</comment>
            <translation>podaj serwer ręcznie</translation>
        </message>
        <message>
            <source>address</source>
            <comment>gg server address</comment>
            <translation>adres</translation>
        </message>
        <message>
            <source>port</source>
            <comment>gg server port</comment>
            <translation>port</translation>
        </message>
        <message>
            <source>Show gg live messages </source>
            <comment>gg options</comment>
            <translation>Pokazuj wiadomości GG live </translation>
        </message>
        <message>
            <source>Show info about new entries in buddies blogs</source>
            <comment>gg options</comment>
            <translation>Pokazuj informacje o nowych wpisach na blogach kontaktów</translation>
        </message>
        <message>
            <source>Auto accept conference added to roster</source>
            <comment>gg options</comment>
            <translation>Automatycznie akceptuj konferencje dodane do listy kontaktów</translation>
        </message>
        <message>
            <source>Automatically export roster</source>
            <comment>gg options</comment>
            <translation>Eksportuj listę kontaktów automatycznie</translation>
        </message>
        <message>
            <source>Automatically export roster to server after modifying contact list</source>
            <comment>gg options</comment>
            <translation>Eksportuj listę kontaktów na serwer automatycznie po każdej zmianie</translation>
        </message>
        <message>
            <source>Block messages with link from strangers</source>
            <comment>gg options</comment>
            <translation>Blokuj wiadomości z odnośnikami od nieznajomych</translation>
        </message>
        <message>
            <source>If another session is online use description from that session</source>
            <comment>nc</comment>
            <translation>Jeśli połączona jest inna sesja, używaj jej opisu</translation>
        </message>
        <message>
            <source>Overwrite birthday</source>
            <comment>nc</comment>
            <translation>Zastąp datę urodzenia</translation>
        </message>
        <message>
            <source>Show sent messages from other session</source>
            <comment>nc</comment>
            <translation>Pokazuj wiadomości wysłane z innej sesji</translation>
        </message>
        <message>
            <source>Nick</source>
            <comment>person nickname</comment>
            <translation>Pseudonim</translation>
        </message>
        <message>
            <source>Age from</source>
            <comment>vesk im search field, age criteria</comment>
            <translation>Wiek od</translation>
        </message>
        <message>
            <source>Age to</source>
            <comment>vesk im search field, age criteria</comment>
            <translation>Wiek do</translation>
        </message>
        <message>
            <source>Only available</source>
            <comment>nc</comment>
            <translation>Tylko dostępny</translation>
        </message>
        <message>
            <source>Age</source>
            <comment>age</comment>
            <translation>Wiek</translation>
        </message>
        <message>
            <source>Birth</source>
            <comment>birth</comment>
            <translation>Urodzenie</translation>
        </message>
        <message>
            <source>Choose image</source>
            <comment>window title</comment>
            <translation>Wybierz obraz</translation>
        </message>
        <message>
            <source>size limit</source>
            <comment>message box title</comment>
            <translation>limit rozmiaru</translation>
        </message>
        <message>
            <source>Maximum image size is %1 KB, this image size is %2 KB</source>
            <comment>message box text</comment>
            <translation>Największy dozwolony rozmiar obrazu to %1 KB, a ten obraz ma %2 KB</translation>
        </message>
        <message>
            <source>Choose file/files</source>
            <comment>nc</comment>
            <translation>Wybierz plik lub pliki</translation>
        </message>
        <message>
            <source>Hunspell checker</source>
            <comment>friendly plugin name</comment>
            <translation>Sprawdzanie pisowni Hunspell</translation>
        </message>
        <message>
            <source>Hunspell spell checker.</source>
            <comment>plugin description</comment>
            <translation>Sprawdzanie pisowni Hunspell.</translation>
        </message>
        <message>
            <source>spell</source>
            <comment>service name</comment>
            <translation>pisownia</translation>
        </message>
        <message>
            <source>searching upnp...</source>
            <comment>p2p</comment>
            <translation>wyszukiwanie UPnP...</translation>
        </message>
        <message>
            <source>listen on port</source>
            <comment>p2p</comment>
            <translation>nasłuchuj na porcie</translation>
        </message>
        <message>
            <source>P2P Core</source>
            <comment>friendly plugin name</comment>
            <translation>Rdzeń P2P</translation>
        </message>
        <message>
            <source>P2P connections over Vesk protocol</source>
            <comment>plugin description</comment>
            <translation>Połączenia P2P przez protokół Vesk</translation>
        </message>
        <message>
            <source>This number cannot be dialled.</source>
            <comment>parlavox</comment>
            <translation>Nie można wybrać tego numeru.</translation>
        </message>
        <message>
            <source>Unknown package type %1</source>
            <comment>nc</comment>
            <translation>Nieznany typ pakietu %1</translation>
        </message>
        <message>
            <source>Update package %1 is not signed correctly.</source>
            <comment>nc</comment>
            <translation>Pakiet aktualizacji %1 nie jest poprawnie podpisany.</translation>
        </message>
        <message>
            <source>Update package %1 holds too many files.</source>
            <comment>nc</comment>
            <translation>Pakiet aktualizacji %1 zawiera zbyt wiele plików.</translation>
        </message>
        <message>
            <source>Cannot read file from archive!</source>
            <comment>nc</comment>
            <translation>Nie można odczytać pliku z archiwum!</translation>
        </message>
        <message>
            <source>Update package %1 holds a file it may not install: %2</source>
            <comment>nc</comment>
            <translation>Pakiet aktualizacji %1 zawiera plik, którego nie wolno mu zainstalować: %2</translation>
        </message>
        <message>
            <source>Cannot create file %1 (%2)</source>
            <comment>nc</comment>
            <translation>Nie można utworzyć pliku %1 (%2)</translation>
        </message>
        <message>
            <source>Cannot extract update file (%1)!</source>
            <comment>nc</comment>
            <translation>Nie można rozpakować pliku aktualizacji (%1)!</translation>
        </message>
        <message>
            <source>Update package %1 is too large.</source>
            <comment>nc</comment>
            <translation>Pakiet aktualizacji %1 jest za duży.</translation>
        </message>
        <message>
            <source>Update package %1 names a file outside its folder: %2</source>
            <comment>nc</comment>
            <translation>Pakiet aktualizacji %1 wskazuje plik poza swoim katalogiem: %2</translation>
        </message>
        <message>
            <source>Cannot copy file %1 to %2!</source>
            <comment>nc</comment>
            <translation>Nie można skopiować pliku %1 do %2!</translation>
        </message>
        <message>
            <source>Cannot back up file %1.</source>
            <comment>nc</comment>
            <translation>Nie można utworzyć kopii zapasowej pliku %1.</translation>
        </message>
        <message>
            <source>Cannot remove file %1.</source>
            <comment>nc</comment>
            <translation>Nie można usunąć pliku %1.</translation>
        </message>
        <message>
            <source>Wrong project!</source>
            <comment>nc</comment>
            <translation>Błędny projekt!</translation>
        </message>
        <message>
            <source>Wrong name!</source>
            <comment>nc</comment>
            <translation>Błędna nazwa!</translation>
        </message>
        <message>
            <source>Wrong type!</source>
            <comment>nc</comment>
            <translation>Błędny typ!</translation>
        </message>
        <message>
            <source>Update package %1 was redirected to a link that may not be used.</source>
            <comment>nc</comment>
            <translation>Pakiet aktualizacji %1 został przekierowany pod odnośnik, którego nie wolno użyć.</translation>
        </message>
        <message>
            <source>Update package %1 is larger than announced.</source>
            <comment>nc</comment>
            <translation>Pakiet aktualizacji %1 jest większy, niż zapowiedziano.</translation>
        </message>
        <message>
            <source>Update package %1 could not be downloaded (HTTP status %2).</source>
            <comment>nc</comment>
            <translation>Nie można pobrać pakietu aktualizacji %1 (stan HTTP %2).</translation>
        </message>
        <message>
            <source>Update</source>
            <comment>nc</comment>
            <translation>Aktualizuj</translation>
        </message>
        <message>
            <source>start minimized</source>
            <comment>nc</comment>
            <translation>uruchamiaj zminimalizowany</translation>
        </message>
        <message>
            <source>show splash screen</source>
            <comment>nc</comment>
            <translation>pokazuj ekran powitalny</translation>
        </message>
        <message>
            <source>Exit confirm</source>
            <comment>nc</comment>
            <translation>Potwierdzaj zakończenie</translation>
        </message>
        <message>
            <source>download dir</source>
            <comment>download dir in settings</comment>
            <translation>katalog pobierania</translation>
        </message>
        <message>
            <source>start automatically after boot</source>
            <comment>should application start after user login into system</comment>
            <translation>uruchamiaj automatycznie po zalogowaniu do systemu</translation>
        </message>
        <message>
            <source>buttons</source>
            <comment>nc</comment>
            <translation>przyciski</translation>
        </message>
        <message>
            <source>Show 'Add' button</source>
            <comment>nc</comment>
            <translation>Pokazuj przycisk „Dodaj”</translation>
        </message>
        <message>
            <source>Show 'Search' button</source>
            <comment>nc</comment>
            <translation>Pokazuj przycisk „Szukaj”</translation>
        </message>
        <message>
            <source>Show 'Mail' button</source>
            <comment>nc</comment>
            <translation>Pokazuj przycisk „Poczta”</translation>
        </message>
        <message>
            <source>menu in main window (ctrl+alt+m)</source>
            <comment>nc</comment>
            <translation>menu w oknie głównym (ctrl+alt+m)</translation>
        </message>
        <message>
            <source>tabs</source>
            <comment>nc</comment>
            <translation>karty</translation>
        </message>
        <message>
            <source>avatar</source>
            <comment>nc</comment>
            <translation>awatar</translation>
        </message>
        <message>
            <source>status menu</source>
            <comment>nc</comment>
            <translation>menu statusu</translation>
        </message>
        <message>
            <source>description frame</source>
            <comment>nc</comment>
            <translation>ramka opisu</translation>
        </message>
        <message>
            <source>scrollbars</source>
            <comment>nc</comment>
            <translation>paski przewijania</translation>
        </message>
        <message>
            <source>simple window frame</source>
            <comment>nc</comment>
            <translation>prosta ramka okna</translation>
        </message>
        <message>
            <source>snap window to screen edges</source>
            <comment>nc</comment>
            <translation>przyciągaj okno do krawędzi ekranu</translation>
        </message>
        <message>
            <source>hide window at screen edges</source>
            <comment>nc</comment>
            <translation>chowaj okno przy krawędziach ekranu</translation>
        </message>
        <message>
            <source>hide/show duration</source>
            <comment>nc</comment>
            <translation>czas chowania/pokazywania</translation>
        </message>
        <message>
            <source>snap size</source>
            <comment>nc</comment>
            <translation>odległość przyciągania</translation>
        </message>
        <message>
            <source>Icon sizes</source>
            <comment>main window icon sizes</comment>
            <translation>Rozmiary ikon</translation>
        </message>
        <message>
            <source>text under icons</source>
            <comment>main window icon sizes</comment>
            <translation>tekst pod ikonami</translation>
        </message>
        <message>
            <source>clear filter after activating contact</source>
            <comment>nc</comment>
            <translation>czyść filtr po wybraniu kontaktu</translation>
        </message>
        <message>
            <source>Hide for hidden contacts</source>
            <comment>nc</comment>
            <translation>Ukrywaj dla ukrytych kontaktów</translation>
        </message>
        <message>
            <source>change status to away after (0 - to disable)</source>
            <comment>nc</comment>
            <translation>zmieniaj status na „Zaraz wracam” po (0 – wyłączone)</translation>
        </message>
        <message>
            <source>change status to extended away after (0 - to disable)</source>
            <comment>nc</comment>
            <translation>zmieniaj status na „Nieosiągalny” po (0 – wyłączone)</translation>
        </message>
        <message>
            <source>auto change status only from available</source>
            <comment>nc</comment>
            <translation>zmieniaj status automatycznie tylko ze statusu „Dostępny”</translation>
        </message>
        <message>
            <source>show time for status change to away in description</source>
            <comment>nc</comment>
            <translation>pokazuj w opisie czas zmiany statusu na „Zaraz wracam”</translation>
        </message>
        <message>
            <source>show maximum presence</source>
            <comment>tray icon</comment>
            <translation>pokazuj najwyższy status</translation>
        </message>
        <message>
            <source>Notify about new mails</source>
            <comment>tray icon</comment>
            <translation>Powiadamiaj o nowych e-mailach</translation>
        </message>
        <message>
            <source>Notify when contacts is typing</source>
            <comment>tray icon</comment>
            <translation>Powiadamiaj, gdy kontakt pisze</translation>
        </message>
        <message>
            <source>Auto away description</source>
            <comment>nc</comment>
            <translation>Opis przy automatycznym „Zaraz wracam”</translation>
        </message>
        <message>
            <source>Auto extended away description</source>
            <comment>nc</comment>
            <translation>Opis przy automatycznym „Nieosiągalny”</translation>
        </message>
        <message>
            <source>Overwrite current description</source>
            <comment>nc</comment>
            <translation>Zastępuj bieżący opis</translation>
        </message>
        <message>
            <source>Logout description</source>
            <comment>nc</comment>
            <translation>Opis przy wylogowaniu</translation>
        </message>
        <message>
            <source>Edit descriptions</source>
            <comment>nc</comment>
            <translation>Edytuj opisy</translation>
        </message>
        <message>
            <source>Ask about status on startup</source>
            <comment>nc</comment>
            <translation>Pytaj o status przy uruchomieniu</translation>
        </message>
        <message>
            <source>Ask about status and description on startup</source>
            <comment>nc</comment>
            <translation>Pytaj o status i opis przy uruchomieniu</translation>
        </message>
        <message>
            <source>Ask about description on exit</source>
            <comment>nc</comment>
            <translation>Pytaj o opis przy wyjściu</translation>
        </message>
        <message>
            <source>Keep description on exit</source>
            <comment>nc</comment>
            <translation>Zachowuj opis przy wyjściu</translation>
        </message>
        <message>
            <source>Keep description during status change</source>
            <comment>nc</comment>
            <translation>Zachowuj opis przy zmianie statusu</translation>
        </message>
        <message>
            <source>Change presence to 'Do not Disturb' after launching full screen application</source>
            <comment>tray icon</comment>
            <translation>Zmieniaj status na „Nie przeszkadzać” po uruchomieniu aplikacji pełnoekranowej</translation>
        </message>
        <message>
            <source>show unified presence</source>
            <comment>tray icon</comment>
            <translation>pokazuj wspólny status</translation>
        </message>
        <message>
            <source>show tray unified presence</source>
            <comment>tray icon</comment>
            <translation>pokazuj w zasobniku wspólny status</translation>
        </message>
        <message>
            <source>use tabs for new chat windows</source>
            <comment>enable/disable tabs in chat window settings option</comment>
            <translation>używaj kart w nowych oknach rozmowy</translation>
        </message>
        <message>
            <source>key ESC only hides tabs</source>
            <comment>tabs setting</comment>
            <translation>klawisz ESC tylko ukrywa karty</translation>
        </message>
        <message>
            <source>Chat window is active when its tab is active</source>
            <comment>tabs setting</comment>
            <translation>Okno rozmowy jest aktywne, gdy aktywna jest jego karta</translation>
        </message>
        <message>
            <source>show chat window on new message</source>
            <comment>open chat window with contact when received message</comment>
            <translation>pokazuj okno rozmowy po nowej wiadomości</translation>
        </message>
        <message>
            <source>bring chat window to front</source>
            <comment>bring chat window on top of all windows when received message</comment>
            <translation>przenoś okno rozmowy na wierzch</translation>
        </message>
        <message>
            <source>stay in background</source>
            <comment>show window in background</comment>
            <translation>pozostaw w tle</translation>
        </message>
        <message>
            <source>show minimalized</source>
            <comment>show mimimalized chat window when received message</comment>
            <translation>pokazuj zminimalizowane</translation>
        </message>
        <message>
            <source>Ask before clearing messages in chat window</source>
            <comment>nc</comment>
            <translation>Pytaj przed wyczyszczeniem wiadomości w oknie rozmowy</translation>
        </message>
        <message>
            <source>prepend a pubdir contacts info to chat window also for contacts in roster</source>
            <comment>nc</comment>
            <translation>dołączaj do okna rozmowy dane z katalogu publicznego także dla kontaktów z listy</translation>
        </message>
        <message>
            <source>send typing notify</source>
            <comment>send typing notify setting</comment>
            <translation>wysyłaj powiadomienie o pisaniu</translation>
        </message>
        <message>
            <source>send typing notify to all</source>
            <comment>send typing notify setting</comment>
            <translation>wysyłaj powiadomienie o pisaniu do wszystkich</translation>
        </message>
        <message>
            <source>send typing notify only to buddies in roster</source>
            <comment>send typing notify setting</comment>
            <translation>wysyłaj powiadomienie o pisaniu tylko do kontaktów z listy</translation>
        </message>
        <message>
            <source>after this time you can close chat window after receiving new message</source>
            <comment>nc</comment>
            <translation>czas, po którym można zamknąć okno rozmowy po otrzymaniu nowej wiadomości</translation>
        </message>
        <message>
            <source>Use another protocol from meta contact if buddy changed status to offline</source>
            <comment>change meta buddy setting</comment>
            <translation>Używaj innego protokołu metakontaktu, gdy kontakt stanie się niedostępny</translation>
        </message>
        <message>
            <source>Auto scroll when sending message</source>
            <comment>nc</comment>
            <translation>Przewijaj automatycznie po wysłaniu wiadomości</translation>
        </message>
        <message>
            <source>Auto scroll when receiving message</source>
            <comment>nc</comment>
            <translation>Przewijaj automatycznie po odebraniu wiadomości</translation>
        </message>
        <message>
            <source>Disable chats formatting</source>
            <comment>nc</comment>
            <translation>Wyłącz formatowanie rozmów</translation>
        </message>
        <message>
            <source>Show combobox with all accounts in chat window</source>
            <comment>nc</comment>
            <translation>Pokazuj w oknie rozmowy listę wszystkich kont</translation>
        </message>
        <message>
            <source>show avatar in chat window</source>
            <comment>nc</comment>
            <translation>pokazuj awatar w oknie rozmowy</translation>
        </message>
        <message>
            <source>show buttons toolbar</source>
            <comment>chat window options</comment>
            <translation>pokazuj pasek przycisków</translation>
        </message>
        <message>
            <source>show send button</source>
            <comment>chat window options</comment>
            <translation>pokazuj przycisk „Wyślij”</translation>
        </message>
        <message>
            <source>group chat</source>
            <comment>message grouping in chat window style</comment>
            <translation>grupuj wiadomości</translation>
        </message>
        <message>
            <source>show emoticons</source>
            <comment>display emoticons in chat window option in settings panel</comment>
            <translation>pokazuj emotikony</translation>
        </message>
        <message>
            <source>My nick</source>
            <comment>settings</comment>
            <translation>Mój pseudonim</translation>
        </message>
        <message>
            <source>Show max messages in chat window</source>
            <comment>nc</comment>
            <translation>Największa liczba wiadomości w oknie rozmowy</translation>
        </message>
        <message>
            <source>Chat font size</source>
            <comment>nc</comment>
            <translation>Rozmiar czcionki w rozmowie</translation>
        </message>
        <message>
            <source>chats</source>
            <comment>should conversations be added to archive</comment>
            <translation>rozmowy</translation>
        </message>
        <message>
            <source>conferences/chats</source>
            <comment>add conferences/chats to archive</comment>
            <translation>konferencje/pokoje</translation>
        </message>
        <message>
            <source>SMSes</source>
            <comment>should SMSes be added to archive</comment>
            <translation>SMS-y</translation>
        </message>
        <message>
            <source>presence changes</source>
            <comment>add presence changes to archive</comment>
            <translation>zmiany statusu</translation>
        </message>
        <message>
            <source>description changes</source>
            <comment>add description changes to archive</comment>
            <translation>zmiany opisu</translation>
        </message>
        <message>
            <source>show emoticons</source>
            <comment>display emoticons in archive window option</comment>
            <translation>pokazuj emotikony</translation>
        </message>
        <message>
            <source>prepend X messages from last chat</source>
            <comment>prepend previous conversation with contact in chat window</comment>
            <translation>dołączaj X wiadomości z poprzedniej rozmowy</translation>
        </message>
        <message>
            <source>don't prepend messages from chat older than</source>
            <comment>prepend previous conversation with contact in chat window</comment>
            <translation>nie dołączaj wiadomości z rozmów starszych niż</translation>
        </message>
        <message>
            <source>days</source>
            <comment>nc</comment>
            <translation>dni</translation>
        </message>
        <message>
            <source>Time between messages to treat as new conversation</source>
            <comment>nc</comment>
            <translation>Czas między wiadomościami, po którym zaczyna się nowa rozmowa</translation>
        </message>
        <message>
            <source>Unify meta contact history</source>
            <comment>nc</comment>
            <translation>Łącz historię metakontaktu</translation>
        </message>
        <message>
            <source>Import archive from old Vesk</source>
            <comment>nc</comment>
            <translation>Importuj archiwum ze starego Vesk</translation>
        </message>
        <message>
            <source>Use proxy</source>
            <comment>enable proxy</comment>
            <translation>Używaj proxy</translation>
        </message>
        <message>
            <source>server</source>
            <comment>proxy</comment>
            <translation>serwer</translation>
        </message>
        <message>
            <source>port</source>
            <comment>proxy</comment>
            <translation>port</translation>
        </message>
        <message>
            <source>user</source>
            <comment>proxy</comment>
            <translation>użytkownik</translation>
        </message>
        <message>
            <source>password</source>
            <comment>proxy</comment>
            <translation>hasło</translation>
        </message>
        <message>
            <source>chats</source>
            <comment>denny, allow chats</comment>
            <translation>rozmowy</translation>
        </message>
        <message>
            <source>images</source>
            <comment>denny, allow images</comment>
            <translation>obrazy</translation>
        </message>
        <message>
            <source>request authorization after adding user</source>
            <comment>when adding user to list, ask him for authorization</comment>
            <translation>proś o autoryzację po dodaniu użytkownika</translation>
        </message>
        <message>
            <source>default</source>
            <comment>default program</comment>
            <translation>domyślny</translation>
        </message>
        <message>
            <source>internal</source>
            <comment>custom program</comment>
            <translation>wbudowany</translation>
        </message>
        <message>
            <source>custom</source>
            <comment>custom program</comment>
            <translation>własny</translation>
        </message>
        <message>
            <source>choose default mail program</source>
            <comment>nc</comment>
            <translation>wybierz domyślny program pocztowy</translation>
        </message>
        <message>
            <source>choose default web browser</source>
            <comment>nc</comment>
            <translation>wybierz domyślną przeglądarkę WWW</translation>
        </message>
        <message>
            <source>Associate IM protocol urls with VeskNet</source>
            <comment>associations label</comment>
            <translation>Skojarz adresy protokołów komunikatorów z VeskNet</translation>
        </message>
        <message>
            <source>Vesk</source>
            <comment>nc</comment>
            <translation>Vesk</translation>
        </message>
        <message>
            <source>capture video device</source>
            <comment>nc</comment>
            <translation>urządzenie przechwytywania obrazu</translation>
        </message>
        <message>
            <source>recording audio device</source>
            <comment>nc</comment>
            <translation>urządzenie nagrywania dźwięku</translation>
        </message>
        <message>
            <source>play audio device</source>
            <comment>nc</comment>
            <translation>urządzenie odtwarzania dźwięku</translation>
        </message>
        <message>
            <source>show protocol icon</source>
            <comment>nc</comment>
            <translation>pokazuj ikonę protokołu</translation>
        </message>
        <message>
            <source>show phone icon</source>
            <comment>nc</comment>
            <translation>pokazuj ikonę telefonu</translation>
        </message>
        <message>
            <source>show descriptions (ctrl+o)</source>
            <comment>nc</comment>
            <translation>pokazuj opisy (ctrl+o)</translation>
        </message>
        <message>
            <source>show subcontact description</source>
            <comment>nc</comment>
            <translation>pokazuj opis podkontaktu</translation>
        </message>
        <message>
            <source>limit displayed descriptons to</source>
            <comment>nc</comment>
            <translation>ogranicz wyświetlane opisy do</translation>
        </message>
        <message>
            <source>characters</source>
            <comment>nc</comment>
            <translation>znaków</translation>
        </message>
        <message>
            <source>lines</source>
            <comment>nc</comment>
            <translation>wierszy</translation>
        </message>
        <message>
            <source>show line between contacts</source>
            <comment>nc</comment>
            <translation>pokazuj linię między kontaktami</translation>
        </message>
        <message>
            <source>show alternate colors</source>
            <comment>nc</comment>
            <translation>pokazuj naprzemienne kolory wierszy</translation>
        </message>
        <message>
            <source>bold online contacts</source>
            <comment>nc</comment>
            <translation>pogrubiaj dostępne kontakty</translation>
        </message>
        <message>
            <source>show presence icon in the middle</source>
            <comment>nc</comment>
            <translation>pokazuj ikonę statusu pośrodku</translation>
        </message>
        <message>
            <source>show avatar in the middle</source>
            <comment>nc</comment>
            <translation>pokazuj awatar pośrodku</translation>
        </message>
        <message>
            <source>display favorite rooms in roster</source>
            <comment>nc</comment>
            <translation>pokazuj ulubione pokoje na liście kontaktów</translation>
        </message>
        <message>
            <source>filter only by display</source>
            <comment>nc</comment>
            <translation>filtruj tylko według nazwy wyświetlanej</translation>
        </message>
        <message>
            <source>show avatars</source>
            <comment>nc</comment>
            <translation>pokazuj awatary</translation>
        </message>
        <message>
            <source>show subcontact avatars</source>
            <comment>nc</comment>
            <translation>pokazuj awatary podkontaktów</translation>
        </message>
        <message>
            <source>show avatars only for online contacts</source>
            <comment>nc</comment>
            <translation>pokazuj awatary tylko dostępnych kontaktów</translation>
        </message>
        <message>
            <source>show default avatar for contacts without avatar</source>
            <comment>nc</comment>
            <translation>pokazuj domyślny awatar kontaktom bez awatara</translation>
        </message>
        <message>
            <source>frame avatars</source>
            <comment>nc</comment>
            <translation>obramowuj awatary</translation>
        </message>
        <message>
            <source>avatar size in roster</source>
            <comment>contact image size inside of contacts list option</comment>
            <translation>rozmiar awatara na liście kontaktów</translation>
        </message>
        <message>
            <source>show tooltips</source>
            <comment>tooltip settings</comment>
            <translation>pokazuj dymki</translation>
        </message>
        <message>
            <source>show avatars in oryginal size</source>
            <comment>tooltip settings</comment>
            <translation>pokazuj awatary w oryginalnym rozmiarze</translation>
        </message>
        <message>
            <source>pubdir info</source>
            <comment>tooltip settings</comment>
            <translation>dane z katalogu publicznego</translation>
        </message>
        <message>
            <source>avatar</source>
            <comment>tooltip settings</comment>
            <translation>awatar</translation>
        </message>
        <message>
            <source>protocol</source>
            <comment>tooltip settings</comment>
            <translation>protokół</translation>
        </message>
        <message>
            <source>id</source>
            <comment>tooltip settings</comment>
            <translation>id</translation>
        </message>
        <message>
            <source>account</source>
            <comment>tooltip settings</comment>
            <translation>konto</translation>
        </message>
        <message>
            <source>last seen</source>
            <comment>tooltip settings</comment>
            <translation>ostatnio widziany</translation>
        </message>
        <message>
            <source>subscription</source>
            <comment>tooltip settings</comment>
            <translation>subskrypcja</translation>
        </message>
        <message>
            <source>alerts</source>
            <comment>sound alerts</comment>
            <translation>alerty</translation>
        </message>
        <message>
            <source>Don't use sound notifications if there is a fullscreen application active</source>
            <comment>nc</comment>
            <translation>Nie odtwarzaj powiadomień dźwiękowych, gdy aktywna jest aplikacja pełnoekranowa</translation>
        </message>
        <message>
            <source>mute all sounds (Ctrl+m)</source>
            <comment>settings</comment>
            <translation>wycisz wszystkie dźwięki (Ctrl+m)</translation>
        </message>
        <message>
            <source>You can choose to show tooltips next to tray or in x,y position. If X is negative the position is measured from right side, if Y is negative the position is measured from bottom side.</source>
            <comment>tooltip settings</comment>
            <translation>Dymki mogą się pokazywać obok zasobnika systemowego albo w położeniu x,y. Ujemne X liczy się od prawej krawędzi, ujemne Y – od dolnej.</translation>
        </message>
        <message>
            <source>Manually specify tooltip position</source>
            <comment>tooltip settings</comment>
            <translation>Określ położenie dymków ręcznie</translation>
        </message>
        <message>
            <source>X position</source>
            <comment>tooltip settings</comment>
            <translation>Położenie X</translation>
        </message>
        <message>
            <source>Y position</source>
            <comment>tooltip settings</comment>
            <translation>Położenie Y</translation>
        </message>
        <message>
            <source>Hide tooltip after</source>
            <comment>tooltip settings</comment>
            <translation>Ukrywaj dymek po</translation>
        </message>
        <message>
            <source>time between duplicated notifications</source>
            <comment>nc</comment>
            <translation>czas między powtórzonymi powiadomieniami</translation>
        </message>
        <message>
            <source>Gap between tooltips</source>
            <comment>tooltip settings</comment>
            <translation>Odstęp między dymkami</translation>
        </message>
        <message>
            <source>show messages in notifications</source>
            <comment>display message text in notification</comment>
            <translation>pokazuj treść wiadomości w powiadomieniach</translation>
        </message>
        <message>
            <source>Don't show tooltips if there is a fullscreen application active</source>
            <comment>nc</comment>
            <translation>Nie pokazuj dymków, gdy aktywna jest aplikacja pełnoekranowa</translation>
        </message>
        <message>
            <source>notify about new messages in tray</source>
            <comment>enable notifications by system tray icon</comment>
            <translation>powiadamiaj o nowych wiadomościach w zasobniku</translation>
        </message>
        <message>
            <source>Show tooltips</source>
            <comment>tooltip settings</comment>
            <translation>Pokazuj dymki</translation>
        </message>
        <message>
            <source>booting</source>
            <comment>settings panel section name</comment>
            <translation>uruchamianie</translation>
        </message>
        <message>
            <source>show in main window</source>
            <comment>main window perferences in settings panel</comment>
            <translation>pokazuj w oknie głównym</translation>
        </message>
        <message>
            <source>options</source>
            <comment>main window perferences in settings panel</comment>
            <translation>opcje</translation>
        </message>
        <message>
            <source>status icon</source>
            <comment>account presence preferences group in settings panel</comment>
            <translation>ikona statusu</translation>
        </message>
        <message>
            <source>behaviour</source>
            <comment>chat settings group name</comment>
            <translation>zachowanie</translation>
        </message>
        <message>
            <source>typing notify</source>
            <comment>chat settings group name</comment>
            <translation>powiadomienie o pisaniu</translation>
        </message>
        <message>
            <source>appearance</source>
            <comment>chat settings group name</comment>
            <translation>wygląd</translation>
        </message>
        <message>
            <source>add to archive</source>
            <comment>archive settings group name in preferences panel</comment>
            <translation>dodawaj do archiwum</translation>
        </message>
        <message>
            <source>options</source>
            <comment>archive settings group name in preferences panel</comment>
            <translation>opcje</translation>
        </message>
        <message>
            <source>proxy</source>
            <comment>proxy</comment>
            <translation>proxy</translation>
        </message>
        <message>
            <source>accept from buddies from my list</source>
            <comment>nc</comment>
            <translation>akceptuj od kontaktów z mojej listy</translation>
        </message>
        <message>
            <source>deny from buddies not from my list</source>
            <comment>nc</comment>
            <translation>odrzucaj od kontaktów spoza mojej listy</translation>
        </message>
        <message>
            <source>authorization</source>
            <comment>authorization preferences group in settings panel</comment>
            <translation>autoryzacja</translation>
        </message>
        <message>
            <source>default mail client</source>
            <comment>default programs group name in preferences panel</comment>
            <translation>domyślny program pocztowy</translation>
        </message>
        <message>
            <source>default web browser</source>
            <comment>default programs group name in preferences panel</comment>
            <translation>domyślna przeglądarka WWW</translation>
        </message>
        <message>
            <source>video</source>
            <comment>video settings group name</comment>
            <translation>wideo</translation>
        </message>
        <message>
            <source>audio</source>
            <comment>audio settings group name</comment>
            <translation>dźwięk</translation>
        </message>
        <message>
            <source>avatars</source>
            <comment>contact list perferences in settings panel</comment>
            <translation>awatary</translation>
        </message>
        <message>
            <source>settings</source>
            <comment>tooltip settings group name</comment>
            <translation>ustawienia</translation>
        </message>
        <message>
            <source>Show in tooltip</source>
            <comment>tooltip settings group name</comment>
            <translation>Pokazuj w dymku</translation>
        </message>
        <message>
            <source>position</source>
            <comment>tooltip settings group</comment>
            <translation>położenie</translation>
        </message>
        <message>
            <source>options</source>
            <comment>options settings group</comment>
            <translation>opcje</translation>
        </message>
        <message>
            <source>Disabled</source>
            <comment>nc</comment>
            <translation>Wyłączone</translation>
        </message>
        <message>
            <source>No audio device found</source>
            <comment>nc</comment>
            <translation>Nie znaleziono urządzenia dźwiękowego</translation>
        </message>
        <message>
            <source>edit</source>
            <comment>chat window edit contact action</comment>
            <translation>edytuj</translation>
        </message>
        <message>
            <source>Search in pubdir</source>
            <comment>chat window search in pubdir contact action</comment>
            <translation>Szukaj w katalogu publicznym</translation>
        </message>
        <message>
            <source>alert</source>
            <comment>chat window send alert action</comment>
            <translation>alert</translation>
        </message>
        <message>
            <source>archive</source>
            <comment>chat window open archive action</comment>
            <translation>archiwum</translation>
        </message>
        <message>
            <source>find</source>
            <comment>chat window find action</comment>
            <translation>znajdź</translation>
        </message>
        <message>
            <source>add</source>
            <comment>chat window add contact action</comment>
            <translation>dodaj</translation>
        </message>
        <message>
            <source>delete</source>
            <comment>chat window del contact action</comment>
            <translation>usuń</translation>
        </message>
        <message>
            <source>attach</source>
            <comment>attach chat window</comment>
            <translation>dołącz</translation>
        </message>
        <message>
            <source>Start conference</source>
            <comment>nc</comment>
            <translation>Rozpocznij konferencję</translation>
        </message>
        <message>
            <source>Add conference to roster</source>
            <comment>nc</comment>
            <translation>Dodaj konferencję do listy kontaktów</translation>
        </message>
        <message>
            <source>Send multi message</source>
            <comment>nc</comment>
            <translation>Wyślij wiadomość do wielu</translation>
        </message>
        <message>
            <source>Change tags</source>
            <comment>change contact tags</comment>
            <translation>Zmień etykiety</translation>
        </message>
        <message>
            <source>Change group</source>
            <comment>change group in roster</comment>
            <translation>Zmień grupę</translation>
        </message>
        <message>
            <source>Fill contacts info from pubdir</source>
            <comment>nc</comment>
            <translation>Uzupełniaj dane kontaktów z katalogu publicznego</translation>
        </message>
        <message>
            <source>Create meta contact from selected</source>
            <comment>create grouped contact from selected items</comment>
            <translation>Utwórz metakontakt z zaznaczonych</translation>
        </message>
        <message>
            <source>Rename</source>
            <comment>change contact name</comment>
            <translation>Zmień nazwę</translation>
        </message>
        <message>
            <source>Split</source>
            <comment>split meta contacts</comment>
            <translation>Rozdziel</translation>
        </message>
        <message>
            <source>Add</source>
            <comment>add contact</comment>
            <translation>Dodaj</translation>
        </message>
        <message>
            <source>Rename</source>
            <comment>change group name</comment>
            <translation>Zmień nazwę</translation>
        </message>
        <message>
            <source>Up</source>
            <comment>change group position</comment>
            <translation>W górę</translation>
        </message>
        <message>
            <source>Down</source>
            <comment>change group position</comment>
            <translation>W dół</translation>
        </message>
        <message>
            <source>Remove</source>
            <comment>remove contact from list</comment>
            <translation>Usuń</translation>
        </message>
        <message>
            <source>Rename</source>
            <comment>remove contact from list</comment>
            <translation>Zmień nazwę</translation>
        </message>
        <message>
            <source>Edit</source>
            <comment>edit contact information</comment>
            <translation>Edytuj</translation>
        </message>
        <message>
            <source>History</source>
            <comment>contact conversation archive</comment>
            <translation>Historia</translation>
        </message>
        <message>
            <source>Open avatar</source>
            <comment>context menu</comment>
            <translation>Otwórz awatar</translation>
        </message>
        <message>
            <source>Cancel notify when user become available</source>
            <comment>context menu</comment>
            <translation>Nie powiadamiaj, gdy użytkownik stanie się dostępny</translation>
        </message>
        <message>
            <source>Notify when user become available</source>
            <comment>context menu</comment>
            <translation>Powiadom, gdy użytkownik stanie się dostępny</translation>
        </message>
        <message>
            <source>Copy description</source>
            <comment>copy description to clipboard </comment>
            <translation>Kopiuj opis</translation>
        </message>
        <message>
            <source>Open link %1</source>
            <comment>open web page, %1 = url</comment>
            <translation>Otwórz odnośnik %1</translation>
        </message>
        <message>
            <source>Invite to conference %1</source>
            <comment>conferences</comment>
            <translation>Zaproś do konferencji %1</translation>
        </message>
        <message>
            <source>Search in pubdir</source>
            <comment>search in pubdir in roster</comment>
            <translation>Szukaj w katalogu publicznym</translation>
        </message>
        <message>
            <source>Send</source>
            <comment>send submenu</comment>
            <translation>Wyślij</translation>
        </message>
        <message>
            <source>Start voice chat</source>
            <comment>context menu action</comment>
            <translation>Rozpocznij rozmowę głosową</translation>
        </message>
        <message>
            <source>Start video chat</source>
            <comment>context menu action</comment>
            <translation>Rozpocznij rozmowę wideo</translation>
        </message>
        <message>
            <source>Picture</source>
            <comment>context menu action</comment>
            <translation>Obraz</translation>
        </message>
        <message>
            <source>File</source>
            <comment>context menu action</comment>
            <translation>Plik</translation>
        </message>
        <message>
            <source>Remove description</source>
            <comment>remove descriptive presence state</comment>
            <translation>Usuń opis</translation>
        </message>
        <message>
            <source>Set description</source>
            <comment>set descriptive presence state</comment>
            <translation>Ustaw opis</translation>
        </message>
        <message>
            <source>All accounts</source>
            <comment>nc</comment>
            <translation>Wszystkie konta</translation>
        </message>
        <message>
            <source>Disabled accounts</source>
            <comment>menu</comment>
            <translation>Wyłączone konta</translation>
        </message>
        <message>
            <source>Unmute sounds</source>
            <comment>nc</comment>
            <translation>Włącz dźwięki</translation>
        </message>
        <message>
            <source>Mute sounds</source>
            <comment>nc</comment>
            <translation>Wycisz dźwięki</translation>
        </message>
        <message>
            <source>Manage</source>
            <comment>manage accounts - menu</comment>
            <translation>Zarządzaj</translation>
        </message>
        <message>
            <source>Add</source>
            <comment>add account - menu</comment>
            <translation>Dodaj</translation>
        </message>
        <message>
            <source>edit</source>
            <comment>edit account - menu</comment>
            <translation>edytuj</translation>
        </message>
        <message>
            <source>Is now available</source>
            <comment>nc</comment>
            <translation>Jest teraz dostępny</translation>
        </message>
        <message>
            <source>is now: image&gt;%1&lt;image %2</source>
            <comment>contact changed presence to</comment>
            <translation>ma teraz: image&gt;%1&lt;image %2</translation>
        </message>
        <message>
            <source>is now: image&gt;%1&lt;image %2 - %3</source>
            <comment>contact changed presence</comment>
            <translation>ma teraz: image&gt;%1&lt;image %2 – %3</translation>
        </message>
        <message>
            <source>logged in image&gt;%1&lt;image (%2)</source>
            <comment>account logged in</comment>
            <translation>zalogowano image&gt;%1&lt;image (%2)</translation>
        </message>
        <message>
            <source>logged in image&gt;%1&lt;image (%2 - %3)</source>
            <comment>account logged in</comment>
            <translation>zalogowano image&gt;%1&lt;image (%2 – %3)</translation>
        </message>
        <message>
            <source>%1</source>
            <comment>account logged in</comment>
            <translation>%1</translation>
        </message>
        <message>
            <source>Accounts</source>
            <comment>account managment section name</comment>
            <translation>Konta</translation>
        </message>
        <message>
            <source>Add</source>
            <comment>nc</comment>
            <translation>Dodaj</translation>
        </message>
        <message>
            <source>Advanced</source>
            <comment>nc</comment>
            <translation>Zaawansowane</translation>
        </message>
        <message>
            <source>New filter</source>
            <comment>nc</comment>
            <translation>Nowy filtr</translation>
        </message>
        <message>
            <source>Basic</source>
            <comment>nc</comment>
            <translation>Podstawowe</translation>
        </message>
        <message>
            <source>Group 1</source>
            <comment>nc</comment>
            <translation>Grupa 1</translation>
        </message>
        <message>
            <source>Found themes invalid for this version of VeskNet: %1.
Do you want to remove them?</source>
            <comment>nc</comment>
            <translation>Znaleziono motywy nieprawidłowe dla tej wersji VeskNet: %1.
Czy chcesz je usunąć?</translation>
        </message>
        <message>
            <source>Invalid themes</source>
            <comment>nc</comment>
            <translation>Nieprawidłowe motywy</translation>
        </message>
        <message>
            <source>Install extension</source>
            <comment>nc</comment>
            <translation>Zainstaluj rozszerzenie</translation>
        </message>
        <message>
            <source>Change default font</source>
            <comment>nc</comment>
            <translation>Zmień domyślną czcionkę</translation>
        </message>
        <message>
            <source>Associate Vesk extension files (jve) and Vesk plugins (jvx) with Vesk</source>
            <comment>nc</comment>
            <translation>Skojarz pliki rozszerzeń Vesk (jve) i wtyczek Vesk (jvx) z programem Vesk</translation>
        </message>
        <message>
            <source>Ask</source>
            <comment>nc</comment>
            <translation>Pytaj</translation>
        </message>
        <message>
            <source>don't show account icon</source>
            <comment>nc</comment>
            <translation>nie pokazuj ikony konta</translation>
        </message>
        <message>
            <source>No configuration required.</source>
            <comment>nc</comment>
            <translation>Nie wymaga konfiguracji.</translation>
        </message>
        <message>
            <source>This plugin must be loaded to view preferences</source>
            <comment>nc</comment>
            <translation>Wtyczka musi być wczytana, aby wyświetlić jej ustawienia</translation>
        </message>
        <message>
            <source>Plugin "%1" not found!</source>
            <comment>nc</comment>
            <translation>Nie znaleziono wtyczki „%1”!</translation>
        </message>
        <message>
            <source>Profile password</source>
            <comment>nc</comment>
            <translation>Hasło profilu</translation>
        </message>
        <message>
            <source>Password of the profile %1:</source>
            <comment>nc</comment>
            <translation>Hasło profilu %1:</translation>
        </message>
        <message>
            <source>Profiles</source>
            <comment>nc</comment>
            <translation>Profile</translation>
        </message>
        <message>
            <source>Wrong password.</source>
            <comment>nc</comment>
            <translation>Błędne hasło.</translation>
        </message>
        <message>
            <source>New profile</source>
            <comment>nc</comment>
            <translation>Nowy profil</translation>
        </message>
        <message>
            <source>Name of the new profile:</source>
            <comment>nc</comment>
            <translation>Nazwa nowego profilu:</translation>
        </message>
        <message>
            <source>A profile cannot have this name.</source>
            <comment>nc</comment>
            <translation>Profil nie może mieć takiej nazwy.</translation>
        </message>
        <message>
            <source>Choose a profile or make a new one first.</source>
            <comment>nc</comment>
            <translation>Najpierw wybierz profil albo utwórz nowy.</translation>
        </message>
        <message>
            <source>Rename profile</source>
            <comment>nc</comment>
            <translation>Zmień nazwę profilu</translation>
        </message>
        <message>
            <source>New name of the profile:</source>
            <comment>nc</comment>
            <translation>Nowa nazwa profilu:</translation>
        </message>
        <message>
            <source>Remove the profile %1 with all its settings and history?</source>
            <comment>nc</comment>
            <translation>Usunąć profil %1 wraz ze wszystkimi ustawieniami i historią?</translation>
        </message>
        <message>
            <source>New password (empty for none):</source>
            <comment>nc</comment>
            <translation>Nowe hasło (puste – bez hasła):</translation>
        </message>
        <message>
            <source>Address</source>
            <comment>contact info address group name</comment>
            <translation>Adres</translation>
        </message>
        <message>
            <source>Street</source>
            <comment>address street</comment>
            <translation>Ulica</translation>
        </message>
        <message>
            <source>Street number</source>
            <comment>address street no</comment>
            <translation>Numer domu</translation>
        </message>
        <message>
            <source>Postal code</source>
            <comment>address postal code</comment>
            <translation>Kod pocztowy</translation>
        </message>
        <message>
            <source>Country</source>
            <comment>address country</comment>
            <translation>Kraj</translation>
        </message>
        <message>
            <source>www</source>
            <comment>nc</comment>
            <translation>www</translation>
        </message>
        <message>
            <source>Birthdate</source>
            <comment>nc</comment>
            <translation>Data urodzenia</translation>
        </message>
        <message>
            <source>Accounts</source>
            <comment>settings tag</comment>
            <translation>Konta</translation>
        </message>
        <message>
            <source>Available</source>
            <comment>presence name</comment>
            <translation>Dostępny</translation>
        </message>
        <message>
            <source>Away</source>
            <comment>presence name</comment>
            <translation>Zaraz wracam</translation>
        </message>
        <message>
            <source>Invisible</source>
            <comment>presence name</comment>
            <translation>Niewidoczny</translation>
        </message>
        <message>
            <source>Unavailable</source>
            <comment>presence name</comment>
            <translation>Niedostępny</translation>
        </message>
        <message>
            <source>Stanza too large</source>
            <translation>Stanza jest za duża</translation>
        </message>
        <message>
            <source>Stanza nested too deep</source>
            <translation>Zbyt głębokie zagnieżdżenie stanzy</translation>
        </message>
        <message>
            <source>Format</source>
            <comment>image format</comment>
            <translation>Format</translation>
        </message>
        <message>
            <source>JPG - best for pictures</source>
            <comment>format description</comment>
            <translation>JPG – najlepszy do zdjęć</translation>
        </message>
        <message>
            <source>PNG - good quality/medium file size</source>
            <comment>format description</comment>
            <translation>PNG – dobra jakość, średni rozmiar pliku</translation>
        </message>
        <message>
            <source>Quality (%)</source>
            <comment>image quality</comment>
            <translation>Jakość (%)</translation>
        </message>
        <message>
            <source>Image editor</source>
            <comment>nc</comment>
            <translation>Edytor obrazów</translation>
        </message>
        <message>
            <source>Default</source>
            <comment>default image editor</comment>
            <translation>Domyślne</translation>
        </message>
        <message>
            <source>Custom</source>
            <comment>custom image editor</comment>
            <translation>Własne</translation>
        </message>
        <message>
            <source>Command</source>
            <comment>custom editor path</comment>
            <translation>Polecenie</translation>
        </message>
        <message>
            <source>Image gallery</source>
            <comment>nc</comment>
            <translation>Galeria obrazów</translation>
        </message>
        <message>
            <source>Login</source>
            <comment>nc</comment>
            <translation>Login</translation>
        </message>
        <message>
            <source>Password</source>
            <comment>nc</comment>
            <translation>Hasło</translation>
        </message>
        <message>
            <source>Don't add to public gallery</source>
            <comment>nc</comment>
            <translation>Nie dodawaj do publicznej galerii</translation>
        </message>
        <message>
            <source>Screen sender</source>
            <comment>friendly plugin name</comment>
            <translation>Wysyłanie ekranu</translation>
        </message>
        <message>
            <source>Screen capture utility</source>
            <comment>plugin description</comment>
            <translation>Narzędzie do zrzutów ekranu</translation>
        </message>
        <message>
            <source>screen capture</source>
            <comment>nc</comment>
            <translation>zrzut ekranu</translation>
        </message>
        <message>
            <source>Screen capture is not available on this desktop.</source>
            <comment>nc</comment>
            <translation>Zrzut ekranu nie jest dostępny na tym pulpicie.</translation>
        </message>
        <message>
            <source>Send to contact</source>
            <comment>image action</comment>
            <translation>Wyślij do kontaktu</translation>
        </message>
        <message>
            <source>Save to file</source>
            <comment>image action</comment>
            <translation>Zapisz do pliku</translation>
        </message>
        <message>
            <source>Save to clipboard</source>
            <comment>image action</comment>
            <translation>Zapisz do schowka</translation>
        </message>
        <message>
            <source>The picture could not be saved for sending.</source>
            <comment>nc</comment>
            <translation>Nie można zapisać obrazu do wysłania.</translation>
        </message>
        <message>
            <source>Save image</source>
            <comment>nc</comment>
            <translation>Zapisz obraz</translation>
        </message>
        <message>
            <source>Windows Bitmap (*.bmp);;JPEG (*.jpg *.jpeg);;Portable Network Graphics (*.png);;X11 Pixmap (*.xpm)</source>
            <comment>image formats</comment>
            <translation>Mapa bitowa Windows (*.bmp);;Obraz JPEG (*.jpg *.jpeg);;Obraz PNG (*.png);;Pixmapa X11 (*.xpm)</translation>
        </message>
        <message>
            <source>The picture could not be saved to %1.</source>
            <comment>nc</comment>
            <translation>Nie można zapisać obrazu w %1.</translation>
        </message>
        <message>
            <source>region</source>
            <translation>obszar</translation>
        </message>
        <message>
            <source>screen</source>
            <translation>ekran</translation>
        </message>
        <message>
            <source>window</source>
            <translation>okno</translation>
        </message>
        <message>
            <source>clipboard</source>
            <translation>schowek</translation>
        </message>
        <message>
            <source>Width: %0 px Height: %1 px</source>
            <comment>image info</comment>
            <translation>Szerokość: %0 px Wysokość: %1 px</translation>
        </message>
        <message>
            <source>Video/Voip</source>
            <comment>friendly plugin name</comment>
            <translation>Wideo/głos</translation>
        </message>
        <message>
            <source>Video and voip connections over Vesk protocol</source>
            <comment>plugin description</comment>
            <translation>Połączenia wideo i głosowe przez protokół Vesk</translation>
        </message>
        <message>
            <source>voice</source>
            <comment>service name</comment>
            <translation>głos</translation>
        </message>
        <message>
            <source>video</source>
            <comment>service name</comment>
            <translation>wideo</translation>
        </message>
        <message>
            <source>New video chat</source>
            <comment>nc</comment>
            <translation>Nowa rozmowa wideo</translation>
        </message>
        <message>
            <source>New voip chat</source>
            <comment>nc</comment>
            <translation>Nowa rozmowa głosowa</translation>
        </message>
        <message>
            <source>Connecting error</source>
            <comment>nc</comment>
            <translation>Błąd połączenia</translation>
        </message>
        <message>
            <source>Can't start chat, user unavailable</source>
            <comment>nc</comment>
            <translation>Nie można rozpocząć rozmowy, użytkownik jest niedostępny</translation>
        </message>
        <message>
            <source>waiting for acceptation</source>
            <comment>nc</comment>
            <translation>oczekiwanie na zgodę</translation>
        </message>
        <message>
            <source>connecting...</source>
            <comment>estabilishing connection</comment>
            <translation>łączenie...</translation>
        </message>
        <message>
            <source>connection refused</source>
            <comment>nc</comment>
            <translation>połączenie odrzucone</translation>
        </message>
        <message>
            <source>connecting</source>
            <comment>nc</comment>
            <translation>łączenie</translation>
        </message>
        <message>
            <source>connecting failed:(</source>
            <comment>???</comment>
            <translation>łączenie nie powiodło się :(</translation>
        </message>
        <message>
            <source>connected</source>
            <comment>nc</comment>
            <translation>połączony</translation>
        </message>
        <message>
            <source>connecting...</source>
            <comment>nc</comment>
            <translation>łączenie...</translation>
        </message>
        <message>
            <source>disconnected</source>
            <comment>nc</comment>
            <translation>rozłączony</translation>
        </message>
        <message>
            <source>Copy error: %1 (%2)</source>
            <comment>program update</comment>
            <translation>Błąd kopiowania: %1 (%2)</translation>
        </message>
        <message>
            <source>Send pictures</source>
            <comment>friendly plugin name</comment>
            <translation>Wysyłanie obrazów</translation>
        </message>
        <message>
            <source>Send images in Vesk</source>
            <comment>plugin description</comment>
            <translation>Wysyłaj obrazy w Vesk</translation>
        </message>
        <message>
            <source>picture</source>
            <comment>service name</comment>
            <translation>obraz</translation>
        </message>
        <message>
            <source>Image size (%1 KB) is bigger than your limit %2 KB. Do you want to receive this file?</source>
            <comment>nc</comment>
            <translation>Rozmiar obrazu (%1 KB) przekracza Twój limit %2 KB. Czy odebrać ten plik?</translation>
        </message>
        <message>
            <source>Image size too large</source>
            <comment>nc</comment>
            <translation>Obraz jest za duży</translation>
        </message>
        <message>
            <source>Picture</source>
            <comment>nc</comment>
            <translation>Obraz</translation>
        </message>
        <message>
            <source>sending/receiving picture error</source>
            <comment>nc</comment>
            <translation>błąd wysyłania lub odbierania obrazu</translation>
        </message>
        <message>
            <source>Unknown error</source>
            <comment>setting avatar occured unknown error</comment>
            <translation>Nieznany błąd</translation>
        </message>
        <message>
            <source>The picture file is too large.</source>
            <comment>avatar file too large</comment>
            <translation>Plik obrazu jest za duży.</translation>
        </message>
        <message>
            <source>The picture file cannot be read: %1</source>
            <comment>avatar file unreadable</comment>
            <translation>Nie można odczytać pliku obrazu: %1</translation>
        </message>
        <message>
            <source>Vesk</source>
            <comment>Vesk protocol name</comment>
            <translation>Vesk</translation>
        </message>
        <message>
            <source>Error launching webmail.</source>
            <comment>an error occured while launching mail</comment>
            <translation>Błąd uruchamiania poczty w przeglądarce.</translation>
        </message>
        <message>
            <source>Chatty</source>
            <comment>presence type</comment>
            <translation>Chętny do rozmowy</translation>
        </message>
        <message>
            <source>Extended away</source>
            <comment>presence type</comment>
            <translation>Nieosiągalny</translation>
        </message>
        <message>
            <source>Do not Disturb</source>
            <comment>presence type</comment>
            <translation>Nie przeszkadzać</translation>
        </message>
        <message>
            <source>No authorization</source>
            <comment>subscription type</comment>
            <translation>Brak autoryzacji</translation>
        </message>
        <message>
            <source>No authorization</source>
            <comment>subscription  type</comment>
            <translation>Brak autoryzacji</translation>
        </message>
        <message>
            <source>Awaiting authorization</source>
            <comment>subscription  type</comment>
            <translation>Oczekuje na autoryzację</translation>
        </message>
        <message>
            <source>Authorized</source>
            <comment>subscription  type</comment>
            <translation>Autoryzowany</translation>
        </message>
        <message>
            <source>Vesk</source>
            <comment>account resource type</comment>
            <translation>Vesk</translation>
        </message>
        <message>
            <source>Home</source>
            <comment>account resource type</comment>
            <translation>Dom</translation>
        </message>
        <message>
            <source>Work</source>
            <comment>account resource type</comment>
            <translation>Praca</translation>
        </message>
        <message>
            <source>School</source>
            <comment>account resource type</comment>
            <translation>Szkoła</translation>
        </message>
        <message>
            <source>Resource</source>
            <comment>account resource name (xmpp)</comment>
            <translation>Zasób</translation>
        </message>
        <message>
            <source>Disable roster synchronization with server</source>
            <comment>nc</comment>
            <translation>Wyłącz synchronizację listy kontaktów z serwerem</translation>
        </message>
        <message>
            <source>Check mail for this account</source>
            <comment>nc</comment>
            <translation>Sprawdzaj pocztę tego konta</translation>
        </message>
        <message>
            <source>Plugin provides common polish protocol VeskNet support</source>
            <comment>plugin description</comment>
            <translation>Wtyczka obsługuje popularny polski protokół VeskNet</translation>
        </message>
        <message>
            <source>Looking for</source>
            <comment>who am i looking for vesk im pubdir field</comment>
            <translation>Szukam</translation>
        </message>
        <message>
            <source>Occupation</source>
            <comment>person occupation, work he is doing</comment>
            <translation>Zawód</translation>
        </message>
        <message>
            <source>Year of birth</source>
            <comment>nc</comment>
            <translation>Rok urodzenia</translation>
        </message>
        <message>
            <source>City</source>
            <comment>nc</comment>
            <translation>Miejscowość</translation>
        </message>
        <message>
            <source>School</source>
            <comment>pubdir field</comment>
            <translation>Szkoła</translation>
        </message>
        <message>
            <source>I can make voicecalls</source>
            <comment>vesk im pubdir field</comment>
            <translation>Mogę prowadzić rozmowy głosowe</translation>
        </message>
        <message>
            <source>I can make videocalls</source>
            <comment>vesk im pubdir field</comment>
            <translation>Mogę prowadzić rozmowy wideo</translation>
        </message>
        <message>
            <source>Don't show my presence in public directory</source>
            <comment>vesk im pubdir field</comment>
            <translation>Nie pokazuj mojego statusu w katalogu publicznym</translation>
        </message>
        <message>
            <source>State</source>
            <comment>person state, online or everyone</comment>
            <translation>Dostępność</translation>
        </message>
        <message>
            <source>Everyone</source>
            <comment>search everyone</comment>
            <translation>Wszyscy</translation>
        </message>
        <message>
            <source>Online only</source>
            <comment>search only online</comment>
            <translation>Tylko dostępni</translation>
        </message>
        <message>
            <source>Can make voicecalls</source>
            <comment>vesk im pubdir field</comment>
            <translation>Może prowadzić rozmowy głosowe</translation>
        </message>
        <message>
            <source>Can make videocalls</source>
            <comment>vesk im pubdir field</comment>
            <translation>Może prowadzić rozmowy wideo</translation>
        </message>
        <message>
            <source>Mail</source>
            <comment>nc</comment>
            <translation>Poczta</translation>
        </message>
        <message>
            <source>Not connected: the message was not sent. Its text stays in the input.</source>
            <comment>chat window information line</comment>
            <translation>Brak połączenia: wiadomość nie została wysłana. Jej treść pozostaje w polu wpisywania.</translation>
        </message>
        <message>
            <source>The filter "%1" could not be saved; the stored filter is kept.</source>
            <comment>nc</comment>
            <translation>Nie udało się zapisać filtra „%1”; zachowano zapisany filtr.</translation>
        </message>
        <message>
            <source>The filter "%1" could not be saved.</source>
            <comment>nc</comment>
            <translation>Nie udało się zapisać filtra „%1”.</translation>
        </message>
        <message>
            <source>call ended</source>
            <comment>nc</comment>
            <translation>rozmowa zakończona</translation>
        </message>
        <message>
            <source>Block buddy</source>
            <comment>nc</comment>
            <translation>Zablokuj kontakt</translation>
        </message>
        <message>
            <source>Unblock buddy</source>
            <comment>nc</comment>
            <translation>Odblokuj kontakt</translation>
        </message>
        <message>
            <source>Ignore buddy</source>
            <comment>nc</comment>
            <translation>Ignoruj kontakt</translation>
        </message>
        <message>
            <source>Unblock ignored buddy</source>
            <comment>nc</comment>
            <translation>Przestań ignorować kontakt</translation>
        </message>
        <message>
            <source>Block history</source>
            <comment>nc</comment>
            <translation>Zablokuj historię</translation>
        </message>
        <message>
            <source>Unblock history</source>
            <comment>nc</comment>
            <translation>Odblokuj historię</translation>
        </message>
        <message>
            <source>Disable notifications</source>
            <comment>nc</comment>
            <translation>Wyłącz powiadomienia</translation>
        </message>
        <message>
            <source>Enable notifications</source>
            <comment>nc</comment>
            <translation>Włącz powiadomienia</translation>
        </message>
        <message>
            <source>Hide status</source>
            <comment>nc</comment>
            <translation>Ukryj status</translation>
        </message>
        <message>
            <source>Show status</source>
            <comment>nc</comment>
            <translation>Pokaż status</translation>
        </message>
        <message>
            <source>online</source>
            <comment>filter name</comment>
            <translation>dostępni</translation>
        </message>
        <message>
            <source>No conversations found</source>
            <comment>archive search without results</comment>
            <translation>Nie znaleziono rozmów</translation>
        </message>
        <message>
            <source>Display mode</source>
            <comment>archive window, button choosing what is listed</comment>
            <translation>Tryb wyświetlania</translation>
        </message>
        <message>
            <source>chats</source>
            <comment>nc</comment>
            <translation>Rozmowy</translation>
        </message>
        <message>
            <source>status</source>
            <comment>nc</comment>
            <translation>Zmiany statusu</translation>
        </message>
        <message>
            <source>Enter a name for the profile.</source>
            <comment>profile name</comment>
            <translation>Wpisz nazwę profilu.</translation>
        </message>
        <message>
            <source>A profile name cannot start with a dot or hold "/", "\", ".." or control characters.</source>
            <comment>profile name</comment>
            <translation>Nazwa profilu nie może zaczynać się od kropki ani zawierać „/”, „\”, „..” ani znaków sterujących.</translation>
        </message>
        <message>
            <source>no server has this name</source>
            <comment>connection error</comment>
            <translation>nie ma serwera o takiej nazwie</translation>
        </message>
        <message>
            <source>the server refused the connection</source>
            <comment>connection error</comment>
            <translation>serwer odrzucił połączenie</translation>
        </message>
        <message>
            <source>the server did not answer in time</source>
            <comment>connection error</comment>
            <translation>serwer nie odpowiedział na czas</translation>
        </message>
        <message>
            <source>the network is not reachable</source>
            <comment>connection error</comment>
            <translation>sieć jest niedostępna</translation>
        </message>
        <message>
            <source>Connection error</source>
            <comment>connection error</comment>
            <translation>Błąd połączenia</translation>
        </message>
        <message>
            <source>%1: the server %2 could not be reached: %3.</source>
            <comment>connection error</comment>
            <translation>%1: nie udało się połączyć z serwerem %2: %3.</translation>
        </message>
        <message>
            <source>Transfer aborted</source>
            <comment>file transfer status message</comment>
            <translation>Przesyłanie przerwane</translation>
        </message>
        <message>
            <source>File sent</source>
            <comment>file transfer status message</comment>
            <translation>Plik wysłany</translation>
        </message>
        <message>
            <source>File received</source>
            <comment>file transfer status message</comment>
            <translation>Plik odebrany</translation>
        </message>
        <message>
            <source>Transfer rejected</source>
            <comment>file transfer status message</comment>
            <translation>Przesyłanie odrzucone</translation>
        </message>
        <message>
            <source>waiting for acceptation</source>
            <comment>file transfer status message</comment>
            <translation>oczekiwanie na zgodę</translation>
        </message>
        <message>
            <source>rejected</source>
            <comment>file transfer status message</comment>
            <translation>odrzucono</translation>
        </message>
        <message>
            <source>aborted</source>
            <comment>file transfer status message</comment>
            <translation>przerwano</translation>
        </message>
        <message>
            <source>completed</source>
            <comment>file transfer status message</comment>
            <translation>zakończono</translation>
        </message>
        <message>
            <source>Country:</source>
            <comment>certificate verification</comment>
            <translation>Kraj:</translation>
        </message>
        <message>
            <source>State/Province:</source>
            <comment>certificate verification</comment>
            <translation>Województwo/stan:</translation>
        </message>
        <message>
            <source>Locality:</source>
            <comment>certificate verification</comment>
            <translation>Miejscowość:</translation>
        </message>
        <message>
            <source>Organization:</source>
            <comment>certificate verification</comment>
            <translation>Organizacja:</translation>
        </message>
        <message>
            <source>Organization Unit:</source>
            <comment>certificate verification</comment>
            <translation>Jednostka organizacyjna:</translation>
        </message>
        <message>
            <source>Common Name:</source>
            <comment>certificate verification</comment>
            <translation>Nazwa pospolita (CN):</translation>
        </message>
        <message>
            <source>Can't verify identity of "%1"</source>
            <comment>certificate verification</comment>
            <translation>Nie można potwierdzić tożsamości „%1”</translation>
        </message>
        <message>
            <source>The certficiate of the server %1 is not trusted, which means that the server's identity cannot be automatically verified. Do you want to continue connecting?</source>
            <comment>certificate verification</comment>
            <translation>Certyfikat serwera %1 nie jest zaufany, więc nie można automatycznie potwierdzić tożsamości serwera. Czy kontynuować łączenie?</translation>
        </message>
        <message>
            <source>For more information, click "Show Certificate".</source>
            <comment>certificate verification</comment>
            <translation>Więcej informacji: kliknij „Pokaż certyfikat”.</translation>
        </message>
        <message>
            <source>Always trust "%1" when connecting to "%2"</source>
            <comment>certificate verification</comment>
            <translation>Zawsze ufaj „%1” przy łączeniu z „%2”</translation>
        </message>
        <message>
            <source>Show Certificate</source>
            <comment>certificate verification</comment>
            <translation>Pokaż certyfikat</translation>
        </message>
        <message>
            <source>Continue</source>
            <comment>nc</comment>
            <translation>Kontynuuj</translation>
        </message>
        <message>
            <source>Expires: %1</source>
            <comment>certificate expire date</comment>
            <translation>Wygasa: %1</translation>
        </message>
        <message>
            <source>Subject Name</source>
            <comment>certificate verification</comment>
            <translation>Podmiot</translation>
        </message>
        <message>
            <source>Issuer Name</source>
            <comment>certificate verification</comment>
            <translation>Wystawca</translation>
        </message>
        <message>
            <source>Hide Certificate</source>
            <comment>certificate verification</comment>
            <translation>Ukryj certyfikat</translation>
        </message>
        <message>
            <source>No Guesses Found</source>
            <comment>spell checker action</comment>
            <translation>Brak podpowiedzi</translation>
        </message>
        <message>
            <source>Ignore spelling</source>
            <comment>spell checker action</comment>
            <translation>Ignoruj pisownię</translation>
        </message>
        <message>
            <source>Learn spelling</source>
            <comment>spell checker action</comment>
            <translation>Dodaj do słownika</translation>
        </message>
        <message>
            <source>Search in Google</source>
            <comment>spell checker action</comment>
            <translation>Szukaj w Google</translation>
        </message>
        <message>
            <source>Question</source>
            <comment>nc</comment>
            <translation>Pytanie</translation>
        </message>
        <message>
            <source>Answer</source>
            <comment>nc</comment>
            <translation>Odpowiedź</translation>
        </message>
        <message>
            <source>Acceptation</source>
            <comment>nc</comment>
            <translation>Wiadomość po akceptacji</translation>
        </message>
        <message>
            <source>What is the Answer for the Ultimate Question of Life, the Universe, and Everything</source>
            <comment>autoblocker</comment>
            <translation>Jaka jest odpowiedź na Wielkie Pytanie o Życie, Wszechświat i Wszystko</translation>
        </message>
        <message>
            <source>42</source>
            <comment>autoblocker</comment>
            <translation>42</translation>
        </message>
        <message>
            <source>Now you can chat with me</source>
            <comment>autoblocker</comment>
            <translation>Teraz możesz ze mną rozmawiać</translation>
        </message>
        <message>
            <source>Show images for received links</source>
            <comment>nc</comment>
            <translation>Pokazuj obrazy z odebranych odnośników</translation>
        </message>
        <message>
            <source>Show images for sent links</source>
            <comment>nc</comment>
            <translation>Pokazuj obrazy z wysłanych odnośników</translation>
        </message>
        <message>
            <source>Show youtube movies</source>
            <comment>nc</comment>
            <translation>Pokazuj filmy z YouTube</translation>
        </message>
        <message>
            <source>Regexp for images</source>
            <comment>nc</comment>
            <translation>Wyrażenie regularne dla obrazów</translation>
        </message>
        <message>
            <source>Receive only from contacts</source>
            <comment>nc</comment>
            <translation>Odbieraj tylko od kontaktów</translation>
        </message>
        <message>
            <source>User (yyyxxxxxx)</source>
            <comment>settings label</comment>
            <translation>Użytkownik (yyyxxxxxx)</translation>
        </message>
        <message>
            <source>Password</source>
            <comment>settings label</comment>
            <translation>Hasło</translation>
        </message>
        <message>
            <source>Sponsored</source>
            <comment>settings label</comment>
            <translation>Sponsorowane</translation>
        </message>
        <message>
            <source>SMS Era</source>
            <comment>friendly plugin name</comment>
            <translation>SMS Era</translation>
        </message>
        <message>
            <source>Era SMS Operator</source>
            <comment>plugin description</comment>
            <translation>Bramka SMS operatora Era</translation>
        </message>
        <message>
            <source>SMS Orange</source>
            <comment>friendly plugin name</comment>
            <translation>SMS Orange</translation>
        </message>
        <message>
            <source>Orange SMS Operator</source>
            <comment>plugin description</comment>
            <translation>Bramka SMS operatora Orange</translation>
        </message>
        <message>
            <source>SMS Plus</source>
            <comment>friendly plugin name</comment>
            <translation>SMS Plus</translation>
        </message>
        <message>
            <source>Plus SMS Operator</source>
            <comment>plugin description</comment>
            <translation>Bramka SMS operatora Plus</translation>
        </message>
        <message>
            <source>Libraries used by VeskNet</source>
            <comment>licence page</comment>
            <translation>Biblioteki używane przez VeskNet</translation>
        </message>
        <message>
            <source>VeskNet uses the following libraries, as shipped by Debian. Each keeps its own licence; the full texts of the GNU, Apache and Mozilla licences named here are in &lt;tt&gt;/usr/share/common-licenses&lt;/tt&gt; on a Debian system, and each library's copyright file is in &lt;tt&gt;/usr/share/doc/&amp;lt;package&amp;gt;/copyright&lt;/tt&gt;.</source>
            <comment>licence page</comment>
            <translation>VeskNet używa następujących bibliotek w wersjach dostarczanych przez Debiana. Każda z nich zachowuje własną licencję; pełne teksty wymienionych tu licencji GNU, Apache i Mozilla znajdują się w systemie Debian w katalogu &lt;tt&gt;/usr/share/common-licenses&lt;/tt&gt;, a plik z prawami autorskimi każdej biblioteki w &lt;tt&gt;/usr/share/doc/&amp;lt;pakiet&amp;gt;/copyright&lt;/tt&gt;.</translation>
        </message>
        <message>
            <source>The licence texts below are quoted in their original English wording.</source>
            <comment>licence page</comment>
            <translation>Poniższe teksty licencji przytoczono w oryginalnym brzmieniu angielskim.</translation>
        </message>
        <message>
            <source>Library</source>
            <comment>licence page</comment>
            <translation>Biblioteka</translation>
        </message>
        <message>
            <source>Debian package</source>
            <comment>licence page</comment>
            <translation>Pakiet Debiana</translation>
        </message>
        <message>
            <source>Licence</source>
            <comment>licence page</comment>
            <translation>Licencja</translation>
        </message>
        <message>
            <source>GNU LGPL 3 (or GNU GPL 2 / 3)</source>
            <comment>licence page</comment>
            <translation>GNU LGPL 3 (lub GNU GPL 2 / 3)</translation>
        </message>
        <message>
            <source>GNU LGPL 2.1 and BSD-2-Clause</source>
            <comment>licence page</comment>
            <translation>GNU LGPL 2.1 oraz BSD-2-Clause</translation>
        </message>
        <message>
            <source>public domain</source>
            <comment>licence page</comment>
            <translation>domena publiczna</translation>
        </message>
        <message>
            <source>GNU LGPL 2.1 with static linking exception</source>
            <comment>licence page</comment>
            <translation>GNU LGPL 2.1 z wyjątkiem dla łączenia statycznego</translation>
        </message>
        <message>
            <source>zlib licence (below)</source>
            <comment>licence page</comment>
            <translation>licencja zlib (poniżej)</translation>
        </message>
        <message>
            <source>BSD-3-Clause (below)</source>
            <comment>licence page</comment>
            <translation>BSD-3-Clause (poniżej)</translation>
        </message>
        <message>
            <source>permissive licence of the Technische Universit&amp;auml;t Berlin (below)</source>
            <comment>licence page</comment>
            <translation>liberalna licencja Technische Universität Berlin (poniżej)</translation>
        </message>
        <message>
            <source>liblinphone and its stack</source>
            <comment>licence page</comment>
            <translation>liblinphone wraz z jej stosem</translation>
        </message>
        <message>
            <source>zlib licence</source>
            <comment>licence page</comment>
            <translation>Licencja zlib</translation>
        </message>
        <message>
            <source>BSD-3-Clause licence</source>
            <comment>licence page</comment>
            <translation>Licencja BSD-3-Clause</translation>
        </message>
        <message>
            <source>GSM 06.10 licence</source>
            <comment>licence page</comment>
            <translation>Licencja GSM 06.10</translation>
        </message>
        <message>
            <source>default</source>
            <comment>sound device</comment>
            <translation>domyślne</translation>
        </message>
        <message>
            <source>This message is too long to show whole: the first %L1 of its %L2 characters are shown.</source>
            <comment>below a shortened message in the chat and history views</comment>
            <translation>Ta wiadomość jest zbyt długa, by pokazać ją w całości: pokazano pierwsze %L1 z %L2 znaków.</translation>
        </message>
        <message>
            <source>Copy the whole message</source>
            <comment>link below a shortened message in the chat and history views</comment>
            <translation>Skopiuj całą wiadomość</translation>
        </message>
        <message>
            <source>The picture was not sent to %1: %2 contacts cannot receive pictures.</source>
            <comment>nc</comment>
            <translation>Obraz nie został wysłany do %1: kontakty sieci %2 nie mogą odbierać obrazów.</translation>
        </message>
        <message>
            <source>%1 contacts cannot receive pictures.</source>
            <comment>nc</comment>
            <translation>Kontakty sieci %1 nie mogą odbierać obrazów.</translation>
        </message>
        <message>
            <source>%1: the server %2 ended the connection: %3.</source>
            <comment>connection error</comment>
            <translation>%1: serwer %2 zakończył połączenie: %3.</translation>
        </message>
        <message>
            <source>Profile "%1" imported under the name "%2"</source>
            <comment>archive importer</comment>
            <translation>Profil „%1” zaimportowano pod nazwą „%2”</translation>
        </message>
        <message>
            <source>This window no longer holds the whole text of this message, and the archive does not hold it either: the chat is not archived, or the message was removed from the archive.</source>
            <comment>copying a shortened message whole</comment>
            <translation>To okno nie przechowuje już całej treści tej wiadomości, a archiwum też jej nie zawiera: rozmowa nie jest archiwizowana albo wiadomość usunięto z archiwum.</translation>
        </message>
        <message>
            <source>This window no longer holds the whole text of this message, and cannot read it back from the archive.</source>
            <comment>copying a shortened message whole</comment>
            <translation>To okno nie przechowuje już całej treści tej wiadomości i nie może jej odczytać z archiwum.</translation>
        </message>
        <message>
            <source>Removing selected conversations</source>
            <comment>message box title</comment>
            <translation>Usuwanie zaznaczonych rozmów</translation>
        </message>
        <message>
            <source>Do you want to remove selected conversations?</source>
            <comment>removing archive conversations</comment>
            <translation>Czy chcesz usunąć zaznaczone rozmowy?</translation>
        </message>
        <message>
            <source>Removing all displayed conversations</source>
            <comment>message box title</comment>
            <translation>Usuwanie wszystkich wyświetlonych rozmów</translation>
        </message>
        <message>
            <source>Do you want to remove all displayed conversations?</source>
            <comment>removing archive conversations</comment>
            <translation>Czy chcesz usunąć wszystkie wyświetlone rozmowy?</translation>
        </message>
        <message>
            <source>Removing whole archive</source>
            <comment>message box title</comment>
            <translation>Usuwanie całego archiwum</translation>
        </message>
        <message>
            <source>Do you want to remove  whole archive?</source>
            <comment>removing archive conversations</comment>
            <translation>Czy chcesz usunąć całe archiwum?</translation>
        </message>
        <message>
            <source>Answer too large</source>
            <comment>nc</comment>
            <translation>Odpowiedź jest za duża</translation>
        </message>
        <message>
            <source>Error sending text message</source>
            <comment>nc</comment>
            <translation>Błąd wysyłania wiadomości tekstowej</translation>
        </message>
        <message>
            <source>Unsupported encoding</source>
            <translation>Nieobsługiwane kodowanie</translation>
        </message>
        <message>
            <source>Start tag too large</source>
            <translation>Znacznik otwierający jest za duży</translation>
        </message>
        <message>
            <source>Too many attributes</source>
            <translation>Za dużo atrybutów</translation>
        </message>
        <message>
            <source>Document too large</source>
            <translation>Dokument jest za duży</translation>
        </message>
        <message>
            <source>Too many elements</source>
            <translation>Za dużo elementów</translation>
        </message>
        <message>
            <source>Nested too deep</source>
            <translation>Zbyt głębokie zagnieżdżenie elementów</translation>
        </message>
        <message>
            <source>Declaration too large</source>
            <translation>Deklaracja jest za duża</translation>
        </message>
        <message>
            <source>Document type with declarations</source>
            <translation>Deklaracja typu dokumentu zawiera deklaracje</translation>
        </message>
        <message>
            <source>Parlavox Terms of Service</source>
            <comment>licence page</comment>
            <translation>Regulamin usługi Parlavox</translation>
        </message>
        <message>
            <source>The terms of the Parlavox telephony service are published by the service itself. This text stands in for them: read the service's current terms on its web site before you accept them.</source>
            <comment>licence page</comment>
            <translation>Regulamin usługi telefonicznej Parlavox publikuje sama usługa. Ten tekst jedynie go zastępuje: przed akceptacją przeczytaj aktualny regulamin na stronie internetowej usługi.</translation>
        </message>
        <message>
            <source>Libraries used by video and voice chats</source>
            <comment>licence page</comment>
            <translation>Biblioteki używane przez rozmowy wideo i głosowe</translation>
        </message>
        <message>
            <source>Video and voice chats use the following libraries; their licence notices follow as Debian ships them.</source>
            <comment>licence page</comment>
            <translation>Rozmowy wideo i głosowe korzystają z poniższych bibliotek; ich informacje licencyjne przytoczono tak, jak dostarcza je Debian.</translation>
        </message>
        <message>
            <source>Skip</source>
            <comment>boorgard plugin</comment>
            <translation>Pomiń</translation>
        </message>
        <message>
            <source>Save</source>
            <comment>boorgard plugin</comment>
            <translation>Zapisz</translation>
        </message>
        <message>
            <source>Remove</source>
            <comment>boorgard plugin</comment>
            <translation>Usuń</translation>
        </message>
        <message>
            <source>Hide status (not possible on this account)</source>
            <comment>nc</comment>
            <translation>Ukryj status (niemożliwe na tym koncie)</translation>
        </message>
        <message>
            <source>Presence first then name</source>
            <comment>sortowanie</comment>
            <translation>Najpierw status, potem nazwa</translation>
        </message>
        <message>
            <source>Chats</source>
            <comment>archive window</comment>
            <translation>Pokoje</translation>
        </message>
        <message>
            <source>SMSes</source>
            <comment>archive window</comment>
            <translation>SMS-y</translation>
        </message>
        <message>
            <source>add room to favorites</source>
            <comment>nc</comment>
            <translation>dodaj pokój do ulubionych</translation>
        </message>
        <message>
            <source>add conference to roster</source>
            <comment>nc</comment>
            <translation>dodaj konferencję do listy kontaktów</translation>
        </message>
        <message>
            <source>delete room</source>
            <comment>nc</comment>
            <translation>usuń pokój</translation>
        </message>
        <message>
            <source>list users</source>
            <comment>nc</comment>
            <translation>lista użytkowników</translation>
        </message>
        <message>
            <source>change topic</source>
            <comment>nc</comment>
            <translation>zmień temat</translation>
        </message>
        <message>
            <source>Kick</source>
            <comment>vesk chats</comment>
            <translation>Wyrzuć</translation>
        </message>
        <message>
            <source>Remove privileges</source>
            <comment>vesk chats</comment>
            <translation>Odbierz uprawnienia</translation>
        </message>
        <message>
            <source>Grant admin</source>
            <comment>vesk chats</comment>
            <translation>Nadaj uprawnienia administratora</translation>
        </message>
        <message>
            <source>Grant owner</source>
            <comment>vesk chats</comment>
            <translation>Nadaj uprawnienia właściciela</translation>
        </message>
        <message>
            <source>presence</source>
            <comment>nc</comment>
            <translation>status</translation>
        </message>
        <message>
            <source>display</source>
            <comment>nc</comment>
            <translation>nazwa wyświetlana</translation>
        </message>
        <message>
            <source>id</source>
            <comment>nc</comment>
            <translation>id</translation>
        </message>
        <message>
            <source>protocol</source>
            <comment>nc</comment>
            <translation>protokół</translation>
        </message>
        <message>
            <source>account</source>
            <comment>nc</comment>
            <translation>konto</translation>
        </message>
        <message>
            <source>description</source>
            <comment>nc</comment>
            <translation>opis</translation>
        </message>
        <message>
            <source>tags</source>
            <comment>nc</comment>
            <translation>etykiety</translation>
        </message>
        <message>
            <source>The Parlavox service could not be reached: its address in the settings is not valid.</source>
            <comment>parlavox</comment>
            <translation>Nie udało się połączyć z usługą Parlavox: jej adres w ustawieniach jest nieprawidłowy.</translation>
        </message>
        <message>
            <source>The Parlavox service could not be reached: its server did not answer within %1 seconds.</source>
            <comment>parlavox</comment>
            <translation>Nie udało się połączyć z usługą Parlavox: jej serwer nie odpowiedział w ciągu %1 sekund.</translation>
        </message>
        <message>
            <source>The Parlavox service could not be reached: its server's answer could not be read.</source>
            <comment>parlavox</comment>
            <translation>Nie udało się połączyć z usługą Parlavox: nie można odczytać odpowiedzi jej serwera.</translation>
        </message>
        <message>
            <source>The Parlavox service could not be reached: its server answered with error %1.</source>
            <comment>parlavox</comment>
            <translation>Nie udało się połączyć z usługą Parlavox: jej serwer odpowiedział błędem %1.</translation>
        </message>
        <message>
            <source>The Parlavox service could not be reached: its server's certificate was not accepted.</source>
            <comment>parlavox</comment>
            <translation>Nie udało się połączyć z usługą Parlavox: certyfikat jej serwera nie został zaakceptowany.</translation>
        </message>
        <message>
            <source>The Parlavox service could not be reached, please check your network connection.</source>
            <comment>parlavox</comment>
            <translation>Nie udało się połączyć z usługą Parlavox, sprawdź swoje połączenie z siecią.</translation>
        </message>
        <message>
            <source>Do you want to remove contacts %1?</source>
            <comment>removing contacts from list confirmation</comment>
            <translation>Czy usunąć kontakty %1?</translation>
        </message>
        <message>
            <source>No sound device was found: the sound cannot be played.</source>
            <comment>notification test</comment>
            <translation>Nie znaleziono urządzenia dźwiękowego: nie można odtworzyć dźwięku.</translation>
        </message>
        <message>
            <source>The account %1 belongs to the %2 network, which has no public directory.</source>
            <comment>pubdir search</comment>
            <translation>Konto %1 należy do sieci %2, która nie ma katalogu publicznego.</translation>
        </message>
        <message>
            <source>No account belongs to a network with a public directory.</source>
            <comment>pubdir search</comment>
            <translation>Żadne konto nie należy do sieci, która ma katalog publiczny.</translation>
        </message>
        <message>
            <source>The key %1 is given to more than one action: %2. Give one of them another key in the settings, on the shortcuts page.</source>
            <comment>chat window, a pressed key that runs nothing because several actions share it</comment>
            <translation>Klawisz %1 jest przypisany do więcej niż jednej czynności: %2. Przypisz jednej z nich inny klawisz w ustawieniach, na stronie „Skróty klawiszowe”.</translation>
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
        <message>
            <source>Parlavox</source>
            <translation>Parlavox</translation>
        </message>
        <message>
            <source>Disconnected</source>
            <translation>Rozłączono</translation>
        </message>
        <message>
            <source>Call</source>
            <translation>Zadzwoń</translation>
        </message>
        <message>
            <source>Return</source>
            <translation>Return</translation>
        </message>
        <message>
            <source>Hang up</source>
            <translation>Rozłącz</translation>
        </message>
        <message>
            <source>Esc</source>
            <translation>Esc</translation>
        </message>
        <message>
            <source>1</source>
            <translation>1</translation>
        </message>
        <message>
            <source>2</source>
            <translation>2</translation>
        </message>
        <message>
            <source>3</source>
            <translation>3</translation>
        </message>
        <message>
            <source>4</source>
            <translation>4</translation>
        </message>
        <message>
            <source>5</source>
            <translation>5</translation>
        </message>
        <message>
            <source>6</source>
            <translation>6</translation>
        </message>
        <message>
            <source>7</source>
            <translation>7</translation>
        </message>
        <message>
            <source>8</source>
            <translation>8</translation>
        </message>
        <message>
            <source>9</source>
            <translation>9</translation>
        </message>
        <message>
            <source>*</source>
            <translation>*</translation>
        </message>
        <message>
            <source>0</source>
            <translation>0</translation>
        </message>
        <message>
            <source>#</source>
            <translation>#</translation>
        </message>
        <message>
            <source>Menu</source>
            <translation>Menu</translation>
        </message>
        <message>
            <source>x</source>
            <translation>x</translation>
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
    <context>
        <name>AboutWindow</name>
        <message>
            <source>About</source>
            <translation>O programie</translation>
        </message>
        <message>
            <source>VeskNet</source>
            <translation>VeskNet</translation>
        </message>
        <message>
            <source>The vesk developers</source>
            <translation>Twórcy programu Vesk</translation>
        </message>
        <message>
            <source>An instant-messaging client for the desktop</source>
            <translation>Komunikator internetowy na komputer</translation>
        </message>
        <message>
            <source>https://vesk.example.org</source>
            <translation>https://vesk.example.org</translation>
        </message>
        <message>
            <source>https://forum.vesk.example.org</source>
            <translation>https://forum.vesk.example.org</translation>
        </message>
        <message>
            <source>Version:</source>
            <translation>Wersja:</translation>
        </message>
        <message>
            <source>release</source>
            <translation>wydanie</translation>
        </message>
        <message>
            <source>This program comes with no warranty.</source>
            <translation>Ten program nie ma żadnej gwarancji.</translation>
        </message>
        <message>
            <source>Other licenses</source>
            <translation>Inne licencje</translation>
        </message>
        <message>
            <source>Close</source>
            <translation>Zamknij</translation>
        </message>
    </context>
    <context>
        <name>Accounts_MainWindow</name>
        <message>
            <source>Accounts</source>
            <translation>Konta</translation>
        </message>
        <message>
            <source>Add new account</source>
            <translation>Dodaj nowe konto</translation>
        </message>
        <message>
            <source>Register new account</source>
            <translation>Zarejestruj nowe konto</translation>
        </message>
        <message>
            <source>Click on the list to edit account</source>
            <translation>Kliknij dwukrotnie konto na liście, aby je edytować</translation>
        </message>
        <message>
            <source>Main account:</source>
            <translation>Konto główne:</translation>
        </message>
        <message>
            <source>Edit account</source>
            <translation>Edytuj konto</translation>
        </message>
        <message>
            <source>Remove from list</source>
            <translation>Usuń z listy</translation>
        </message>
    </context>
    <context>
        <name>AddAccount_MainWindow</name>
        <message>
            <source>Add account</source>
            <translation>Dodaj konto</translation>
        </message>
        <message>
            <source>Predefined configuration: </source>
            <translation>Konfiguracja predefiniowana: </translation>
        </message>
        <message>
            <source>Username (login/ID):</source>
            <translation>Nazwa użytkownika (login/ID):</translation>
        </message>
        <message>
            <source>Password:</source>
            <translation>Hasło:</translation>
        </message>
        <message>
            <source>Remember</source>
            <translation>Zapamiętaj</translation>
        </message>
        <message>
            <source>Presence after login:</source>
            <translation>Status po zalogowaniu:</translation>
        </message>
    </context>
    <context>
        <name>AddBuddy</name>
        <message>
            <source>Buddy dialog</source>
            <translation>Okno kontaktu</translation>
        </message>
        <message>
            <source>Account:</source>
            <translation>Konto:</translation>
        </message>
        <message>
            <source>Identifier:</source>
            <translation>Identyfikator:</translation>
        </message>
        <message>
            <source>Nick:</source>
            <translation>Pseudonim:</translation>
        </message>
        <message>
            <source>Group:</source>
            <translation>Grupa:</translation>
        </message>
        <message>
            <source>Tags:</source>
            <translation>Etykiety:</translation>
        </message>
    </context>
    <context>
        <name>Blocker_Settings_MainWindow</name>
        <message>
            <source>Show messages only from contacts</source>
            <translation>Pokazuj wiadomości tylko od kontaktów</translation>
        </message>
        <message>
            <source>Blocked buddies</source>
            <translation>Zablokowane kontakty</translation>
        </message>
        <message>
            <source>Remove</source>
            <translation>Usuń</translation>
        </message>
        <message>
            <source>Ignored buddies</source>
            <translation>Ignorowane kontakty</translation>
        </message>
        <message>
            <source>History blocked</source>
            <translation>Historia zablokowana</translation>
        </message>
        <message>
            <source>Notifications disabled</source>
            <translation>Powiadomienia wyłączone</translation>
        </message>
        <message>
            <source>Hidden status</source>
            <translation>Status ukryty</translation>
        </message>
    </context>
    <context>
        <name>CaptureRelay_Delay</name>
        <message>
            <source>Delay</source>
            <translation>Opóźnienie</translation>
        </message>
        <message>
            <source>Specify time delay</source>
            <translation>Podaj opóźnienie</translation>
        </message>
        <message>
            <source>s</source>
            <translation>s</translation>
        </message>
        <message>
            <source>OK</source>
            <translation>OK</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>Anuluj</translation>
        </message>
    </context>
    <context>
        <name>CaptureRelay_Properties</name>
        <message>
            <source>Properties</source>
            <translation>Właściwości</translation>
        </message>
        <message>
            <source>Info</source>
            <translation>Informacje</translation>
        </message>
        <message>
            <source>Format</source>
            <translation>Format</translation>
        </message>
        <message>
            <source>Quality</source>
            <translation>Jakość</translation>
        </message>
        <message>
            <source>%</source>
            <translation>%</translation>
        </message>
        <message>
            <source>OK</source>
            <translation>OK</translation>
        </message>
    </context>
    <context>
        <name>CaptureRelay_Upload</name>
        <message>
            <source>Uploading...</source>
            <translation>Wysyłanie...</translation>
        </message>
        <message>
            <source>Uploading file...</source>
            <translation>Wysyłanie pliku...</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>Anuluj</translation>
        </message>
    </context>
    <context>
        <name>ChatWindow</name>
        <message>
            <source>Emoticons</source>
            <translation>Emotikony</translation>
        </message>
        <message>
            <source>:-)</source>
            <translation>:-)</translation>
        </message>
        <message>
            <source>Send</source>
            <translation>Wyślij</translation>
        </message>
        <message>
            <source>Chat</source>
            <translation>Rozmowa</translation>
        </message>
        <message>
            <source>More</source>
            <translation>Więcej</translation>
        </message>
        <message>
            <source>Clear the conversation</source>
            <translation>Wyczyść rozmowę</translation>
        </message>
        <message>
            <source>Clear</source>
            <translation>Wyczyść</translation>
        </message>
        <message>
            <source>Enter sends</source>
            <translation>Enter wysyła</translation>
        </message>
        <message>
            <source>Account:</source>
            <translation>Konto:</translation>
        </message>
        <message>
            <source>Resource:</source>
            <translation>Zasób:</translation>
        </message>
    </context>
    <context>
        <name>Chats</name>
        <message>
            <source>Chats</source>
            <translation>Pokoje</translation>
        </message>
        <message>
            <source>Public rooms</source>
            <translation>Pokoje publiczne</translation>
        </message>
        <message>
            <source>Create room</source>
            <translation>Utwórz pokój</translation>
        </message>
        <message>
            <source>My rooms</source>
            <translation>Moje pokoje</translation>
        </message>
        <message>
            <source>Enter private room</source>
            <translation>Wejdź do pokoju prywatnego</translation>
        </message>
        <message>
            <source>Registered nicks</source>
            <translation>Zarejestrowane pseudonimy</translation>
        </message>
        <message>
            <source>Account</source>
            <translation>Konto</translation>
        </message>
        <message>
            <source>Groups</source>
            <translation>Grupy</translation>
        </message>
        <message>
            <source>Rooms</source>
            <translation>Pokoje</translation>
        </message>
        <message>
            <source>People number</source>
            <translation>Liczba osób</translation>
        </message>
        <message>
            <source>Enter</source>
            <translation>Enter</translation>
        </message>
        <message>
            <source>Room name</source>
            <translation>Nazwa pokoju</translation>
        </message>
        <message>
            <source>Create</source>
            <translation>Utwórz</translation>
        </message>
        <message>
            <source>Favorites</source>
            <translation>Ulubione</translation>
        </message>
        <message>
            <source>Register nick</source>
            <translation>Zarejestruj pseudonim</translation>
        </message>
        <message>
            <source>Choose account</source>
            <translation>Wybierz konto</translation>
        </message>
    </context>
    <context>
        <name>ChatsEnter</name>
        <message>
            <source>Enter chat</source>
            <translation>Wejdź do pokoju</translation>
        </message>
        <message>
            <source>You have to accept regulations</source>
            <translation>Musisz zaakceptować regulamin</translation>
        </message>
        <message>
            <source>&lt;a href="https://www.vesk.im/chat-rules"&gt;Chat rules&lt;/a&gt;</source>
            <translation>&lt;a href="https://www.vesk.im/chat-rules"&gt;Zasady czatu&lt;/a&gt;</translation>
        </message>
        <message>
            <source>Anonymous login:</source>
            <translation>Logowanie anonimowe:</translation>
        </message>
        <message>
            <source>Enter</source>
            <translation>Enter</translation>
        </message>
    </context>
    <context>
        <name>ConferenceAdmin</name>
        <message>
            <source>Room users</source>
            <translation>Użytkownicy pokoju</translation>
        </message>
        <message>
            <source>Id</source>
            <translation>Id</translation>
        </message>
        <message>
            <source>Nick</source>
            <translation>Pseudonim</translation>
        </message>
        <message>
            <source>Expire</source>
            <translation>Wygasa</translation>
        </message>
        <message>
            <source>Reason</source>
            <translation>Powód</translation>
        </message>
        <message>
            <source>Time</source>
            <translation>Czas</translation>
        </message>
        <message>
            <source>Admin</source>
            <translation>Administrator</translation>
        </message>
    </context>
    <context>
        <name>ConferenceKick</name>
        <message>
            <source>Kick</source>
            <translation>Wyrzuć</translation>
        </message>
        <message>
            <source>Reason:</source>
            <translation>Powód:</translation>
        </message>
        <message>
            <source>Time:</source>
            <translation>Czas:</translation>
        </message>
        <message>
            <source>  minutes</source>
            <translation>  minut</translation>
        </message>
    </context>
    <context>
        <name>ConferenceWindow</name>
        <message>
            <source>Conference</source>
            <translation>Konferencja</translation>
        </message>
        <message>
            <source>B</source>
            <translation>B</translation>
        </message>
        <message>
            <source>I</source>
            <translation>I</translation>
        </message>
        <message>
            <source>U</source>
            <translation>U</translation>
        </message>
        <message>
            <source>Text colour</source>
            <translation>Kolor tekstu</translation>
        </message>
        <message>
            <source>Emoticons</source>
            <translation>Emotikony</translation>
        </message>
        <message>
            <source>:-)</source>
            <translation>:-)</translation>
        </message>
        <message>
            <source>Clear</source>
            <translation>Wyczyść</translation>
        </message>
        <message>
            <source>Enter sends</source>
            <translation>Enter wysyła</translation>
        </message>
        <message>
            <source>Enter</source>
            <translation>Enter</translation>
        </message>
        <message>
            <source>Room</source>
            <translation>Pokój</translation>
        </message>
        <message>
            <source>Send</source>
            <translation>Wyślij</translation>
        </message>
    </context>
    <context>
        <name>EditAccount_MainWindow</name>
        <message>
            <source>Edit account</source>
            <translation>Edytuj konto</translation>
        </message>
        <message>
            <source>Main</source>
            <translation>Główne</translation>
        </message>
        <message>
            <source>Display name:</source>
            <translation>Nazwa wyświetlana:</translation>
        </message>
        <message>
            <source>Identifier:</source>
            <translation>Identyfikator:</translation>
        </message>
        <message>
            <source>Password:</source>
            <translation>Hasło:</translation>
        </message>
        <message>
            <source>Remember password</source>
            <translation>Zapamiętaj hasło</translation>
        </message>
        <message>
            <source>Default presence</source>
            <translation>Domyślny status</translation>
        </message>
        <message>
            <source>Presence:</source>
            <translation>Status:</translation>
        </message>
        <message>
            <source>Description:</source>
            <translation>Opis:</translation>
        </message>
        <message>
            <source>Restore last presence</source>
            <translation>Przywracaj ostatni status</translation>
        </message>
        <message>
            <source>Restore only last status description</source>
            <translation>Przywracaj tylko ostatni opis</translation>
        </message>
        <message>
            <source>Other settings</source>
            <translation>Inne ustawienia</translation>
        </message>
        <message>
            <source>Public information</source>
            <translation>Informacje publiczne</translation>
        </message>
    </context>
    <context>
        <name>EditBuddy</name>
        <message>
            <source>Buddy dialog</source>
            <translation>Okno kontaktu</translation>
        </message>
        <message>
            <source>Account:</source>
            <translation>Konto:</translation>
        </message>
        <message>
            <source>Identifier:</source>
            <translation>Identyfikator:</translation>
        </message>
        <message>
            <source>Nick:</source>
            <translation>Pseudonim:</translation>
        </message>
        <message>
            <source>Group:</source>
            <translation>Grupa:</translation>
        </message>
        <message>
            <source>Tags:</source>
            <translation>Etykiety:</translation>
        </message>
    </context>
    <context>
        <name>EditFilter_Window</name>
        <message>
            <source>Filter</source>
            <translation>Filtr</translation>
        </message>
        <message>
            <source>Filter name:</source>
            <translation>Nazwa filtra:</translation>
        </message>
        <message>
            <source>Sorting method:</source>
            <translation>Sposób sortowania:</translation>
        </message>
        <message>
            <source>Group 1</source>
            <translation>Grupa 1</translation>
        </message>
        <message>
            <source>All conditions must be met</source>
            <translation>Wszystkie warunki muszą być spełnione</translation>
        </message>
        <message>
            <source>Group 1 or Group 2</source>
            <translation>Grupa 1 lub grupa 2</translation>
        </message>
        <message>
            <source>Group 1 and Group 2</source>
            <translation>Grupa 1 i grupa 2</translation>
        </message>
        <message>
            <source>Group 2</source>
            <translation>Grupa 2</translation>
        </message>
    </context>
    <context>
        <name>EditSorter_Window</name>
        <message>
            <source>Sorting method</source>
            <translation>Sposób sortowania</translation>
        </message>
        <message>
            <source>Name:</source>
            <translation>Nazwa:</translation>
        </message>
        <message>
            <source>Current sorting methods:</source>
            <translation>Bieżące sposoby sortowania:</translation>
        </message>
        <message>
            <source>&gt;</source>
            <translation>&gt;</translation>
        </message>
        <message>
            <source>&lt;</source>
            <translation>&lt;</translation>
        </message>
        <message>
            <source>/\</source>
            <translation>/\</translation>
        </message>
        <message>
            <source>\/</source>
            <translation>\/</translation>
        </message>
        <message>
            <source>()</source>
            <translation>()</translation>
        </message>
        <message>
            <source>Available sorting methods:</source>
            <translation>Dostępne sposoby sortowania:</translation>
        </message>
        <message>
            <source>Save</source>
            <translation>Zapisz</translation>
        </message>
        <message>
            <source>Apply</source>
            <translation>Zastosuj</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>Anuluj</translation>
        </message>
    </context>
    <context>
        <name>Editor</name>
        <message>
            <source>Picture editor</source>
            <translation>Edytor obrazów</translation>
        </message>
        <message>
            <source>Crop</source>
            <translation>Przytnij</translation>
        </message>
        <message>
            <source>Pen</source>
            <translation>Pióro</translation>
        </message>
        <message>
            <source>Text</source>
            <translation>Tekst</translation>
        </message>
        <message>
            <source>Colour</source>
            <translation>Kolor</translation>
        </message>
        <message>
            <source>Undo</source>
            <translation>Cofnij</translation>
        </message>
    </context>
    <context>
        <name>Filters_Page</name>
        <message>
            <source>Add</source>
            <translation>Dodaj</translation>
        </message>
        <message>
            <source>Edit</source>
            <translation>Edytuj</translation>
        </message>
        <message>
            <source>Remove</source>
            <translation>Usuń</translation>
        </message>
    </context>
    <context>
        <name>History_MainWindow</name>
        <message>
            <source>History</source>
            <translation>Historia</translation>
        </message>
        <message>
            <source>mode</source>
            <translation>Tryb</translation>
        </message>
        <message>
            <source>delete</source>
            <translation>Usuń</translation>
        </message>
        <message>
            <source>period</source>
            <translation>Okres</translation>
        </message>
        <message>
            <source>From</source>
            <translation>Od</translation>
        </message>
        <message>
            <source>dd.MM.yyyy</source>
            <translation>dd.MM.yyyy</translation>
        </message>
        <message>
            <source>To</source>
            <translation>Do</translation>
        </message>
        <message>
            <source>Search</source>
            <translation>Szukaj</translation>
        </message>
    </context>
    <context>
        <name>License</name>
        <message>
            <source>License</source>
            <translation>Licencja</translation>
        </message>
    </context>
    <context>
        <name>LoginFailed_MainWindow</name>
        <message>
            <source>Login failed</source>
            <translation>Logowanie nie powiodło się</translation>
        </message>
        <message>
            <source>Login failed. Wrong password?</source>
            <translation>Logowanie nie powiodło się. Błędne hasło?</translation>
        </message>
        <message>
            <source>Protocol:</source>
            <translation>Protokół:</translation>
        </message>
        <message>
            <source>TextLabel</source>
            <translation>TextLabel</translation>
        </message>
        <message>
            <source>Login:</source>
            <translation>Login:</translation>
        </message>
        <message>
            <source>Password:</source>
            <translation>Hasło:</translation>
        </message>
        <message>
            <source>Save</source>
            <translation>Spróbuj ponownie</translation>
        </message>
        <message>
            <source>Modify accounts</source>
            <translation>Zmień konta</translation>
        </message>
    </context>
    <context>
        <name>Login_MainWindow</name>
        <message>
            <source>Login - Vesk Instant Messanger</source>
            <translation>Logowanie – komunikator Vesk</translation>
        </message>
        <message>
            <source>Check remember field to login automatically without entering password</source>
            <translation>Zaznacz „Zapamiętaj”, aby logować się automatycznie bez podawania hasła</translation>
        </message>
        <message>
            <source>Account</source>
            <translation>Konto</translation>
        </message>
        <message>
            <source>Password</source>
            <translation>Hasło</translation>
        </message>
        <message>
            <source>Remember</source>
            <translation>Zapamiętaj</translation>
        </message>
        <message>
            <source>Status</source>
            <translation>Status</translation>
        </message>
        <message>
            <source>Login</source>
            <translation>Login</translation>
        </message>
    </context>
    <context>
        <name>MainWindow_MainWindow</name>
        <message>
            <source>VeskNet</source>
            <translation>VeskNet</translation>
        </message>
        <message>
            <source>Add</source>
            <translation>Dodaj</translation>
        </message>
        <message>
            <source>Search</source>
            <translation>Szukaj</translation>
        </message>
        <message>
            <source>E-mail</source>
            <translation>E-mail</translation>
        </message>
        <message>
            <source>Welcome</source>
            <translation>Witaj</translation>
        </message>
        <message>
            <source>Your contact list is empty.</source>
            <translation>Twoja lista kontaktów jest pusta.</translation>
        </message>
        <message>
            <source>Find your friends in the public directory:</source>
            <translation>Znajdź znajomych w katalogu publicznym:</translation>
        </message>
        <message>
            <source>Add a contact whose id you know:</source>
            <translation>Dodaj kontakt, którego identyfikator znasz:</translation>
        </message>
        <message>
            <source>Add contact</source>
            <translation>Dodaj kontakt</translation>
        </message>
        <message>
            <source>Let others find you:</source>
            <translation>Pozwól innym Cię znaleźć:</translation>
        </message>
        <message>
            <source>Edit your public data</source>
            <translation>Edytuj swoje dane publiczne</translation>
        </message>
        <message>
            <source>Description</source>
            <translation>Opis</translation>
        </message>
        <message>
            <source>&amp;Vesk</source>
            <translation>&amp;Vesk</translation>
        </message>
        <message>
            <source>Chat</source>
            <translation>Rozmowa</translation>
        </message>
        <message>
            <source>Contacts</source>
            <translation>Kontakty</translation>
        </message>
        <message>
            <source>Accounts</source>
            <translation>Konta</translation>
        </message>
        <message>
            <source>Profiles</source>
            <translation>Profile</translation>
        </message>
        <message>
            <source>Settings</source>
            <translation>Ustawienia</translation>
        </message>
        <message>
            <source>Open e-mail</source>
            <translation>Otwórz pocztę</translation>
        </message>
        <message>
            <source>About</source>
            <translation>O programie</translation>
        </message>
        <message>
            <source>Quit</source>
            <translation>Zakończ</translation>
        </message>
        <message>
            <source>New chat</source>
            <translation>Nowa rozmowa</translation>
        </message>
        <message>
            <source>Archive</source>
            <translation>Archiwum</translation>
        </message>
        <message>
            <source>Transfers</source>
            <translation>Transfery</translation>
        </message>
        <message>
            <source>Chat rooms</source>
            <translation>Pokoje rozmów</translation>
        </message>
        <message>
            <source>Open last closed chat</source>
            <translation>Otwórz ostatnio zamkniętą rozmowę</translation>
        </message>
        <message>
            <source>Remove contacts</source>
            <translation>Usuń kontakty</translation>
        </message>
        <message>
            <source>Search the directory</source>
            <translation>Przeszukaj katalog</translation>
        </message>
        <message>
            <source>Sort by</source>
            <translation>Sortuj według</translation>
        </message>
        <message>
            <source>Filter by</source>
            <translation>Filtruj według</translation>
        </message>
        <message>
            <source>Display</source>
            <translation>Wyświetlanie</translation>
        </message>
        <message>
            <source>Manage</source>
            <translation>Zarządzaj</translation>
        </message>
        <message>
            <source>Add new account</source>
            <translation>Dodaj nowe konto</translation>
        </message>
        <message>
            <source>Add an existing account</source>
            <translation>Dodaj istniejące konto</translation>
        </message>
        <message>
            <source>Log out of all accounts</source>
            <translation>Wyloguj ze wszystkich kont</translation>
        </message>
    </context>
    <context>
        <name>MultiMessage</name>
        <message>
            <source>Send multi message</source>
            <translation>Wyślij wiadomość do wielu</translation>
        </message>
        <message>
            <source>Subject:</source>
            <translation>Temat:</translation>
        </message>
    </context>
    <context>
        <name>Notifications_MainWindow</name>
        <message>
            <source>Notifications</source>
            <translation>Powiadomienia</translation>
        </message>
        <message>
            <source>Events</source>
            <translation>Zdarzenia</translation>
        </message>
        <message>
            <source>Add new action</source>
            <translation>Dodaj nową akcję</translation>
        </message>
        <message>
            <source>Test</source>
            <translation>Test</translation>
        </message>
        <message>
            <source>Edit</source>
            <translation>Edytuj</translation>
        </message>
        <message>
            <source>Remove from list</source>
            <translation>Usuń z listy</translation>
        </message>
    </context>
    <context>
        <name>Preferences_MainWindow</name>
        <message>
            <source>Preferences</source>
            <translation>Ustawienia</translation>
        </message>
        <message>
            <source>Main</source>
            <translation>Główne</translation>
        </message>
        <message>
            <source>Plugins</source>
            <translation>Wtyczki</translation>
        </message>
    </context>
    <context>
        <name>Preferences_SettingsPanel_MainWindow</name>
        <message>
            <source>Plugin preferences</source>
            <translation>Ustawienia wtyczki</translation>
        </message>
        <message>
            <source>Name</source>
            <translation>Nazwa</translation>
        </message>
        <message>
            <source>Description</source>
            <translation>Opis</translation>
        </message>
        <message>
            <source>Author:</source>
            <translation>Autor:</translation>
        </message>
        <message>
            <source>TextLabel</source>
            <translation>TextLabel</translation>
        </message>
        <message>
            <source>Email:</source>
            <translation>E-mail:</translation>
        </message>
        <message>
            <source>@</source>
            <translation>@</translation>
        </message>
        <message>
            <source>Website:</source>
            <translation>Strona WWW:</translation>
        </message>
        <message>
            <source>www</source>
            <translation>www</translation>
        </message>
        <message>
            <source>Version:</source>
            <translation>Wersja:</translation>
        </message>
        <message>
            <source>Show license</source>
            <translation>Pokaż licencję</translation>
        </message>
        <message>
            <source>Depends on:</source>
            <translation>Zależy od:</translation>
        </message>
        <message>
            <source>Other depending on this:</source>
            <translation>Zależne od tej:</translation>
        </message>
        <message>
            <source>Connections:</source>
            <translation>Połączenia:</translation>
        </message>
        <message>
            <source>Links:</source>
            <translation>Odnośniki:</translation>
        </message>
    </context>
    <context>
        <name>Profiles</name>
        <message>
            <source>Profiles</source>
            <translation>Profile</translation>
        </message>
        <message>
            <source>New</source>
            <translation>Nowy</translation>
        </message>
        <message>
            <source>Rename</source>
            <translation>Zmień nazwę</translation>
        </message>
        <message>
            <source>Remove</source>
            <translation>Usuń</translation>
        </message>
        <message>
            <source>Password</source>
            <translation>Hasło</translation>
        </message>
        <message>
            <source>Set as default</source>
            <translation>Ustaw jako domyślny</translation>
        </message>
    </context>
    <context>
        <name>QuickFind</name>
        <message>
            <source>Find</source>
            <translation>Znajdź</translation>
        </message>
        <message>
            <source>Highlight all occurrences</source>
            <translation>Podświetl wszystkie wystąpienia</translation>
        </message>
        <message>
            <source>Case sensitive</source>
            <translation>Uwzględniaj wielkość liter</translation>
        </message>
        <message>
            <source>Find backward</source>
            <translation>Szukaj wstecz</translation>
        </message>
        <message>
            <source>Wraps around</source>
            <translation>Zawijaj wyszukiwanie</translation>
        </message>
    </context>
    <context>
        <name>RegistrationWizard_MainWindow</name>
        <message>
            <source>Registration wizard</source>
            <translation>Kreator rejestracji</translation>
        </message>
        <message>
            <source>I want to import settings from old VeskNet</source>
            <translation>Chcę zaimportować ustawienia ze starego VeskNet</translation>
        </message>
        <message>
            <source>Choose this if you have old VeskNet installed</source>
            <translation>Wybierz tę opcję, jeśli masz zainstalowany stary VeskNet</translation>
        </message>
        <message>
            <source>I want to register new VeskNet account</source>
            <translation>Chcę zarejestrować nowe konto VeskNet</translation>
        </message>
        <message>
            <source>Choose this if you have neither a VeskMail address nor a VeskNet identifier</source>
            <translation>Wybierz tę opcję, jeśli nie masz ani adresu VeskMail, ani identyfikatora VeskNet</translation>
        </message>
        <message>
            <source>I already have account</source>
            <translation>Mam już konto</translation>
        </message>
        <message>
            <source>Choose this if you have a VeskMail address, a VeskNet identifier, or a Gadu-Gadu or XMPP account</source>
            <translation>Wybierz tę opcję, jeśli masz adres VeskMail, identyfikator VeskNet albo konto Gadu-Gadu lub XMPP</translation>
        </message>
        <message>
            <source>about:blank</source>
            <translation>about:blank</translation>
        </message>
        <message>
            <source>VeskNet old settings directory found in:</source>
            <translation>Katalog starych ustawień VeskNet znaleziono w:</translation>
        </message>
        <message>
            <source>select directory</source>
            <translation>wybierz katalog</translation>
        </message>
        <message>
            <source>Select profiles:</source>
            <translation>Wybierz profile:</translation>
        </message>
        <message>
            <source>Choose what do you want to import:</source>
            <translation>Wybierz, co chcesz zaimportować:</translation>
        </message>
        <message>
            <source>Accounts</source>
            <translation>Konta</translation>
        </message>
        <message>
            <source>Contacts data</source>
            <translation>Dane kontaktów</translation>
        </message>
        <message>
            <source>History</source>
            <translation>Historia</translation>
        </message>
        <message>
            <source>Settings</source>
            <translation>Ustawienia</translation>
        </message>
        <message>
            <source>Please wait importing</source>
            <translation>Proszę czekać, trwa import</translation>
        </message>
        <message>
            <source>Protocol:</source>
            <translation>Protokół:</translation>
        </message>
        <message>
            <source>Login:</source>
            <translation>Login:</translation>
        </message>
        <message>
            <source>Password:</source>
            <translation>Hasło:</translation>
        </message>
        <message>
            <source>Alias:</source>
            <translation>Alias:</translation>
        </message>
        <message>
            <source>Remember password</source>
            <translation>Zapamiętaj hasło</translation>
        </message>
        <message>
            <source>Presence after login:</source>
            <translation>Status po zalogowaniu:</translation>
        </message>
        <message>
            <source>Profile name:</source>
            <translation>Nazwa profilu:</translation>
        </message>
        <message>
            <source>Back</source>
            <translation>Wstecz</translation>
        </message>
        <message>
            <source>Next</source>
            <translation>Dalej</translation>
        </message>
    </context>
    <context>
        <name>SMSOrange_Captcha_MainWindow</name>
        <message>
            <source>Image Verification</source>
            <translation>Weryfikacja obrazkowa</translation>
        </message>
        <message>
            <source>OK</source>
            <translation>OK</translation>
        </message>
    </context>
    <context>
        <name>Search</name>
        <message>
            <source>Search</source>
            <translation>Szukaj</translation>
        </message>
        <message>
            <source>Advanced search</source>
            <translation>Wyszukiwanie zaawansowane</translation>
        </message>
        <message>
            <source>Clear</source>
            <translation>Wyczyść</translation>
        </message>
        <message>
            <source>Add</source>
            <translation>Dodaj</translation>
        </message>
        <message>
            <source>Start chat</source>
            <translation>Rozpocznij rozmowę</translation>
        </message>
        <message>
            <source>Previous</source>
            <translation>Wstecz</translation>
        </message>
        <message>
            <source>Next</source>
            <translation>Dalej</translation>
        </message>
    </context>
    <context>
        <name>Shortcuts_MainWindow</name>
        <message>
            <source>Shortcuts</source>
            <translation>Skróty klawiszowe</translation>
        </message>
        <message>
            <source>Restore defaults</source>
            <translation>Przywróć domyślne</translation>
        </message>
    </context>
    <context>
        <name>Sorters_Page</name>
        <message>
            <source>Add</source>
            <translation>Dodaj</translation>
        </message>
        <message>
            <source>Edit</source>
            <translation>Edytuj</translation>
        </message>
        <message>
            <source>Remove</source>
            <translation>Usuń</translation>
        </message>
        <message>
            <source>Make default</source>
            <translation>Ustaw jako domyślny</translation>
        </message>
    </context>
    <context>
        <name>Status</name>
        <message>
            <source>Status</source>
            <translation>Status</translation>
        </message>
        <message>
            <source>Add date and time</source>
            <translation>Dodaj datę i godzinę</translation>
        </message>
        <message>
            <source>+</source>
            <translation>+</translation>
        </message>
        <message>
            <source>-</source>
            <translation>-</translation>
        </message>
        <message>
            <source>0/0</source>
            <translation>0/0</translation>
        </message>
        <message>
            <source>All accounts</source>
            <translation>Wszystkie konta</translation>
        </message>
        <message>
            <source>Each account</source>
            <translation>Każde konto</translation>
        </message>
    </context>
    <context>
        <name>ToolTip_MainWindow</name>
        <message>
            <source>ID:</source>
            <translation>ID:</translation>
        </message>
        <message>
            <source>Protocol: </source>
            <translation>Protokół: </translation>
        </message>
        <message>
            <source>Subscription:</source>
            <translation>Subskrypcja:</translation>
        </message>
        <message>
            <source>Account:</source>
            <translation>Konto:</translation>
        </message>
        <message>
            <source>Last seen:</source>
            <translation>Ostatnio widziany:</translation>
        </message>
    </context>
    <context>
        <name>Transfers_MainWindow</name>
        <message>
            <source>Transfers</source>
            <translation>Transfery</translation>
        </message>
        <message>
            <source>sending</source>
            <translation>wysyłanie</translation>
        </message>
        <message>
            <source>receiving</source>
            <translation>odbieranie</translation>
        </message>
        <message>
            <source>Stop</source>
            <translation>Zatrzymaj</translation>
        </message>
        <message>
            <source>Clear finished</source>
            <translation>Usuń zakończone</translation>
        </message>
        <message>
            <source>Open dir</source>
            <translation>Otwórz katalog</translation>
        </message>
    </context>
    <context>
        <name>VeskAvatarPut</name>
        <message>
            <source>The picture file is too large.</source>
            <comment>avatar file too large</comment>
            <translation>Plik obrazu jest za duży.</translation>
        </message>
        <message>
            <source>The picture file cannot be read: %1</source>
            <comment>avatar file unreadable</comment>
            <translation>Nie można odczytać pliku obrazu: %1</translation>
        </message>
    </context>
    <context>
        <name>VeskAvatarRemove</name>
        <message>
            <source>Unknown error</source>
            <comment>setting avatar occured unknown error</comment>
            <translation>Nieznany błąd</translation>
        </message>
    </context>
    <context>
        <name>VeskCaptureRelay</name>
        <message>
            <source>Format</source>
            <comment>image format</comment>
            <translation>Format</translation>
        </message>
        <message>
            <source>JPG - best for pictures</source>
            <comment>format description</comment>
            <translation>JPG – najlepszy do zdjęć</translation>
        </message>
        <message>
            <source>PNG - good quality/medium file size</source>
            <comment>format description</comment>
            <translation>PNG – dobra jakość, średni rozmiar pliku</translation>
        </message>
        <message>
            <source>Quality (%)</source>
            <comment>image quality</comment>
            <translation>Jakość (%)</translation>
        </message>
        <message>
            <source>Image editor</source>
            <comment>nc</comment>
            <translation>Edytor obrazów</translation>
        </message>
        <message>
            <source>Default</source>
            <comment>default image editor</comment>
            <translation>Domyślne</translation>
        </message>
        <message>
            <source>Custom</source>
            <comment>custom image editor</comment>
            <translation>Własne</translation>
        </message>
        <message>
            <source>Command</source>
            <comment>custom editor path</comment>
            <translation>Polecenie</translation>
        </message>
        <message>
            <source>Image gallery</source>
            <comment>nc</comment>
            <translation>Galeria obrazów</translation>
        </message>
        <message>
            <source>Login</source>
            <comment>nc</comment>
            <translation>Login</translation>
        </message>
        <message>
            <source>Password</source>
            <comment>nc</comment>
            <translation>Hasło</translation>
        </message>
        <message>
            <source>Don't add to public gallery</source>
            <comment>nc</comment>
            <translation>Nie dodawaj do publicznej galerii</translation>
        </message>
        <message>
            <source>Screen sender</source>
            <comment>friendly plugin name</comment>
            <translation>Wysyłanie ekranu</translation>
        </message>
        <message>
            <source>Screen capture utility</source>
            <comment>plugin description</comment>
            <translation>Narzędzie do zrzutów ekranu</translation>
        </message>
        <message>
            <source>screen capture</source>
            <comment>nc</comment>
            <translation>zrzut ekranu</translation>
        </message>
        <message>
            <source>Screen capture is not available on this desktop.</source>
            <comment>nc</comment>
            <translation>Zrzut ekranu nie jest dostępny na tym pulpicie.</translation>
        </message>
        <message>
            <source>Send to contact</source>
            <comment>image action</comment>
            <translation>Wyślij do kontaktu</translation>
        </message>
        <message>
            <source>Save to file</source>
            <comment>image action</comment>
            <translation>Zapisz do pliku</translation>
        </message>
        <message>
            <source>Save to clipboard</source>
            <comment>image action</comment>
            <translation>Zapisz do schowka</translation>
        </message>
        <message>
            <source>The picture could not be saved for sending.</source>
            <comment>nc</comment>
            <translation>Nie można zapisać obrazu do wysłania.</translation>
        </message>
        <message>
            <source>Save image</source>
            <comment>nc</comment>
            <translation>Zapisz obraz</translation>
        </message>
        <message>
            <source>Windows Bitmap (*.bmp);;JPEG (*.jpg *.jpeg);;Portable Network Graphics (*.png);;X11 Pixmap (*.xpm)</source>
            <comment>image formats</comment>
            <translation>Mapa bitowa Windows (*.bmp);;Obraz JPEG (*.jpg *.jpeg);;Obraz PNG (*.png);;Pixmapa X11 (*.xpm)</translation>
        </message>
        <message>
            <source>The picture could not be saved to %1.</source>
            <comment>nc</comment>
            <translation>Nie można zapisać obrazu w %1.</translation>
        </message>
        <message>
            <source>The picture was not sent to %1: %2 contacts cannot receive pictures.</source>
            <comment>nc</comment>
            <translation>Obraz nie został wysłany do %1: kontakty sieci %2 nie mogą odbierać obrazów.</translation>
        </message>
        <message>
            <source>%1 contacts cannot receive pictures.</source>
            <comment>nc</comment>
            <translation>Kontakty sieci %1 nie mogą odbierać obrazów.</translation>
        </message>
    </context>
    <context>
        <name>VeskDownloadDialog</name>
        <message>
            <source>Update</source>
            <translation>Aktualizuj</translation>
        </message>
    </context>
    <context>
        <name>VeskEditorCanvas</name>
        <message>
            <source>Text</source>
            <translation>Tekst</translation>
        </message>
        <message>
            <source>Text to write on the picture:</source>
            <translation>Tekst do napisania na obrazie:</translation>
        </message>
    </context>
    <context>
        <name>VeskEditorGui</name>
        <message>
            <source>Image editor</source>
            <translation>Edytor obrazów</translation>
        </message>
        <message>
            <source>Crop</source>
            <translation>Przytnij</translation>
        </message>
        <message>
            <source>Pen</source>
            <translation>Pióro</translation>
        </message>
        <message>
            <source>Text</source>
            <translation>Tekst</translation>
        </message>
        <message>
            <source>Undo</source>
            <translation>Cofnij</translation>
        </message>
        <message>
            <source>Properties</source>
            <translation>Właściwości</translation>
        </message>
    </context>
    <context>
        <name>VeskEmailLauncher</name>
        <message>
            <source>Vesk</source>
            <comment>Vesk protocol name</comment>
            <translation>Vesk</translation>
        </message>
        <message>
            <source>Error launching webmail.</source>
            <comment>an error occured while launching mail</comment>
            <translation>Błąd uruchamiania poczty w przeglądarce.</translation>
        </message>
    </context>
    <context>
        <name>VeskFieldWidget</name>
        <message>
            <source>not given</source>
            <comment>date field without a date</comment>
            <translation>nie podano</translation>
        </message>
    </context>
    <context>
        <name>VeskFileChoose</name>
        <message>
            <source>Ctrl+P</source>
            <translation>Ctrl+P</translation>
        </message>
    </context>
    <context>
        <name>VeskGuiPlugin</name>
        <message>
            <source>edit</source>
            <comment>chat window edit contact action</comment>
            <translation>edytuj</translation>
        </message>
        <message>
            <source>Search in pubdir</source>
            <comment>chat window search in pubdir contact action</comment>
            <translation>Szukaj w katalogu publicznym</translation>
        </message>
        <message>
            <source>alert</source>
            <comment>chat window send alert action</comment>
            <translation>alert</translation>
        </message>
        <message>
            <source>archive</source>
            <comment>chat window open archive action</comment>
            <translation>archiwum</translation>
        </message>
        <message>
            <source>find</source>
            <comment>chat window find action</comment>
            <translation>znajdź</translation>
        </message>
        <message>
            <source>add</source>
            <comment>chat window add contact action</comment>
            <translation>dodaj</translation>
        </message>
        <message>
            <source>delete</source>
            <comment>chat window del contact action</comment>
            <translation>usuń</translation>
        </message>
        <message>
            <source>Start conference</source>
            <comment>nc</comment>
            <translation>Rozpocznij konferencję</translation>
        </message>
        <message>
            <source>Add conference to roster</source>
            <comment>nc</comment>
            <translation>Dodaj konferencję do listy kontaktów</translation>
        </message>
        <message>
            <source>Send multi message</source>
            <comment>nc</comment>
            <translation>Wyślij wiadomość do wielu</translation>
        </message>
        <message>
            <source>Change tags</source>
            <comment>change contact tags</comment>
            <translation>Zmień etykiety</translation>
        </message>
        <message>
            <source>Change group</source>
            <comment>change group in roster</comment>
            <translation>Zmień grupę</translation>
        </message>
        <message>
            <source>Remove</source>
            <translation>Usuń</translation>
        </message>
        <message>
            <source>Fill contacts info from pubdir</source>
            <comment>nc</comment>
            <translation>Uzupełniaj dane kontaktów z katalogu publicznego</translation>
        </message>
        <message>
            <source>Create meta contact from selected</source>
            <comment>create grouped contact from selected items</comment>
            <translation>Utwórz metakontakt z zaznaczonych</translation>
        </message>
        <message>
            <source>Rename</source>
            <comment>change contact name</comment>
            <translation>Zmień nazwę</translation>
        </message>
        <message>
            <source>Split</source>
            <comment>split meta contacts</comment>
            <translation>Rozdziel</translation>
        </message>
        <message>
            <source>Add</source>
            <comment>add contact</comment>
            <translation>Dodaj</translation>
        </message>
        <message>
            <source>Rename</source>
            <comment>change group name</comment>
            <translation>Zmień nazwę</translation>
        </message>
        <message>
            <source>Up</source>
            <comment>change group position</comment>
            <translation>W górę</translation>
        </message>
        <message>
            <source>Down</source>
            <comment>change group position</comment>
            <translation>W dół</translation>
        </message>
        <message>
            <source>Remove</source>
            <comment>remove contact from list</comment>
            <translation>Usuń</translation>
        </message>
        <message>
            <source>Rename</source>
            <comment>remove contact from list</comment>
            <translation>Zmień nazwę</translation>
        </message>
        <message>
            <source>Edit</source>
            <comment>edit contact information</comment>
            <translation>Edytuj</translation>
        </message>
        <message>
            <source>History</source>
            <comment>contact conversation archive</comment>
            <translation>Historia</translation>
        </message>
        <message>
            <source>Compose mail</source>
            <comment>nc</comment>
            <translation>Napisz e-mail</translation>
        </message>
        <message>
            <source>Open avatar</source>
            <comment>context menu</comment>
            <translation>Otwórz awatar</translation>
        </message>
        <message>
            <source>Cancel notify when user become available</source>
            <comment>context menu</comment>
            <translation>Nie powiadamiaj, gdy użytkownik stanie się dostępny</translation>
        </message>
        <message>
            <source>Notify when user become available</source>
            <comment>context menu</comment>
            <translation>Powiadom, gdy użytkownik stanie się dostępny</translation>
        </message>
        <message>
            <source>Copy description</source>
            <comment>copy description to clipboard </comment>
            <translation>Kopiuj opis</translation>
        </message>
        <message>
            <source>Open link %1</source>
            <comment>open web page, %1 = url</comment>
            <translation>Otwórz odnośnik %1</translation>
        </message>
        <message>
            <source>Invite to conference %1</source>
            <comment>conferences</comment>
            <translation>Zaproś do konferencji %1</translation>
        </message>
        <message>
            <source>Search in pubdir</source>
            <comment>search in pubdir in roster</comment>
            <translation>Szukaj w katalogu publicznym</translation>
        </message>
        <message>
            <source>Remove description</source>
            <comment>remove descriptive presence state</comment>
            <translation>Usuń opis</translation>
        </message>
        <message>
            <source>Set description</source>
            <comment>set descriptive presence state</comment>
            <translation>Ustaw opis</translation>
        </message>
        <message>
            <source>All accounts</source>
            <comment>nc</comment>
            <translation>Wszystkie konta</translation>
        </message>
        <message>
            <source>Disabled accounts</source>
            <comment>menu</comment>
            <translation>Wyłączone konta</translation>
        </message>
        <message>
            <source>Unmute sounds</source>
            <comment>nc</comment>
            <translation>Włącz dźwięki</translation>
        </message>
        <message>
            <source>Mute sounds</source>
            <comment>nc</comment>
            <translation>Wycisz dźwięki</translation>
        </message>
        <message>
            <source>Manage</source>
            <comment>manage accounts - menu</comment>
            <translation>Zarządzaj</translation>
        </message>
        <message>
            <source>Add</source>
            <comment>add account - menu</comment>
            <translation>Dodaj</translation>
        </message>
        <message>
            <source>edit</source>
            <comment>edit account - menu</comment>
            <translation>edytuj</translation>
        </message>
        <message>
            <source>mute all sounds (Ctrl+m)</source>
            <comment>settings</comment>
            <translation>wycisz wszystkie dźwięki (Ctrl+m)</translation>
        </message>
        <message>
            <source>Is now available</source>
            <comment>nc</comment>
            <translation>Jest teraz dostępny</translation>
        </message>
        <message>
            <source>is now: image&gt;%1&lt;image %2</source>
            <comment>contact changed presence to</comment>
            <translation>ma teraz: image&gt;%1&lt;image %2</translation>
        </message>
        <message>
            <source>is now: image&gt;%1&lt;image %2 - %3</source>
            <comment>contact changed presence</comment>
            <translation>ma teraz: image&gt;%1&lt;image %2 – %3</translation>
        </message>
        <message>
            <source>logged in image&gt;%1&lt;image (%2)</source>
            <comment>account logged in</comment>
            <translation>zalogowano image&gt;%1&lt;image (%2)</translation>
        </message>
        <message>
            <source>logged in image&gt;%1&lt;image (%2 - %3)</source>
            <comment>account logged in</comment>
            <translation>zalogowano image&gt;%1&lt;image (%2 – %3)</translation>
        </message>
        <message>
            <source>%1</source>
            <comment>account logged in</comment>
            <translation>%1</translation>
        </message>
        <message>
            <source>Accounts</source>
            <comment>account managment section name</comment>
            <translation>Konta</translation>
        </message>
    </context>
    <context>
        <name>VeskGuiPluginHelper</name>
        <message>
            <source>attach</source>
            <comment>attach chat window</comment>
            <translation>dołącz</translation>
        </message>
        <message>
            <source>Send</source>
            <comment>send submenu</comment>
            <translation>Wyślij</translation>
        </message>
        <message>
            <source>Start voice chat</source>
            <comment>context menu action</comment>
            <translation>Rozpocznij rozmowę głosową</translation>
        </message>
        <message>
            <source>Start video chat</source>
            <comment>context menu action</comment>
            <translation>Rozpocznij rozmowę wideo</translation>
        </message>
        <message>
            <source>Picture</source>
            <comment>context menu action</comment>
            <translation>Obraz</translation>
        </message>
        <message>
            <source>File</source>
            <comment>context menu action</comment>
            <translation>Plik</translation>
        </message>
        <message>
            <source>Settings</source>
            <comment>settings action in menu</comment>
            <translation>Ustawienia</translation>
        </message>
    </context>
    <context>
        <name>VeskImageProperties</name>
        <message>
            <source>JPG - best for pictures</source>
            <comment>format description</comment>
            <translation>JPG – najlepszy do zdjęć</translation>
        </message>
        <message>
            <source>PNG - good quality/medium file size</source>
            <comment>format description</comment>
            <translation>PNG – dobra jakość, średni rozmiar pliku</translation>
        </message>
        <message>
            <source>Width: %0 px Height: %1 px</source>
            <comment>image info</comment>
            <translation>Szerokość: %0 px Wysokość: %1 px</translation>
        </message>
    </context>
    <context>
        <name>VeskP2PVideoVoip</name>
        <message>
            <source>Video/Voip</source>
            <comment>friendly plugin name</comment>
            <translation>Wideo/głos</translation>
        </message>
        <message>
            <source>Video and voip connections over Vesk protocol</source>
            <comment>plugin description</comment>
            <translation>Połączenia wideo i głosowe przez protokół Vesk</translation>
        </message>
        <message>
            <source>voice</source>
            <comment>service name</comment>
            <translation>głos</translation>
        </message>
        <message>
            <source>video</source>
            <comment>service name</comment>
            <translation>wideo</translation>
        </message>
        <message>
            <source>Audio/Video</source>
            <comment>nc</comment>
            <translation>Dźwięk i obraz</translation>
        </message>
        <message>
            <source>New video chat</source>
            <comment>nc</comment>
            <translation>Nowa rozmowa wideo</translation>
        </message>
        <message>
            <source>New voip chat</source>
            <comment>nc</comment>
            <translation>Nowa rozmowa głosowa</translation>
        </message>
        <message>
            <source>Connecting error</source>
            <comment>nc</comment>
            <translation>Błąd połączenia</translation>
        </message>
        <message>
            <source>Can't start chat, user unavailable</source>
            <comment>nc</comment>
            <translation>Nie można rozpocząć rozmowy, użytkownik jest niedostępny</translation>
        </message>
        <message>
            <source>waiting for acceptation</source>
            <comment>nc</comment>
            <translation>oczekiwanie na zgodę</translation>
        </message>
        <message>
            <source>connecting...</source>
            <comment>estabilishing connection</comment>
            <translation>łączenie...</translation>
        </message>
        <message>
            <source>connection refused</source>
            <comment>nc</comment>
            <translation>połączenie odrzucone</translation>
        </message>
        <message>
            <source>connecting</source>
            <comment>nc</comment>
            <translation>łączenie</translation>
        </message>
        <message>
            <source>connecting failed:(</source>
            <comment>???</comment>
            <translation>łączenie nie powiodło się :(</translation>
        </message>
        <message>
            <source>connected</source>
            <comment>nc</comment>
            <translation>połączony</translation>
        </message>
        <message>
            <source>connecting...</source>
            <comment>nc</comment>
            <translation>łączenie...</translation>
        </message>
        <message>
            <source>disconnected</source>
            <comment>nc</comment>
            <translation>rozłączony</translation>
        </message>
        <message>
            <source>call ended</source>
            <comment>nc</comment>
            <translation>rozmowa zakończona</translation>
        </message>
    </context>
    <context>
        <name>VeskPicture</name>
        <message>
            <source>maximum picture size in KB</source>
            <comment>nc</comment>
            <translation>największy rozmiar obrazu w KB</translation>
        </message>
        <message>
            <source>Send pictures</source>
            <comment>friendly plugin name</comment>
            <translation>Wysyłanie obrazów</translation>
        </message>
        <message>
            <source>Send images in Vesk</source>
            <comment>plugin description</comment>
            <translation>Wysyłaj obrazy w Vesk</translation>
        </message>
        <message>
            <source>picture</source>
            <comment>service name</comment>
            <translation>obraz</translation>
        </message>
        <message>
            <source>Choose image</source>
            <comment>window title</comment>
            <translation>Wybierz obraz</translation>
        </message>
        <message>
            <source>Images</source>
            <comment>file choose filter name</comment>
            <translation>Obrazy</translation>
        </message>
        <message>
            <source>Image size (%1 KB) is bigger than your limit %2 KB. Do you want to receive this file?</source>
            <comment>nc</comment>
            <translation>Rozmiar obrazu (%1 KB) przekracza Twój limit %2 KB. Czy odebrać ten plik?</translation>
        </message>
        <message>
            <source>size limit</source>
            <comment>message box title</comment>
            <translation>limit rozmiaru</translation>
        </message>
        <message>
            <source>Image size too large</source>
            <comment>nc</comment>
            <translation>Obraz jest za duży</translation>
        </message>
        <message>
            <source>Maximum image size is %1 KB, this image size is %2 KB</source>
            <comment>message box text</comment>
            <translation>Największy dozwolony rozmiar obrazu to %1 KB, a ten obraz ma %2 KB</translation>
        </message>
        <message>
            <source>Picture</source>
            <comment>nc</comment>
            <translation>Obraz</translation>
        </message>
        <message>
            <source>sending/receiving picture error</source>
            <comment>nc</comment>
            <translation>błąd wysyłania lub odbierania obrazu</translation>
        </message>
    </context>
    <context>
        <name>VeskProfilesWindow</name>
        <message>
            <source>Profile password</source>
            <translation>Hasło profilu</translation>
        </message>
        <message>
            <source>Password of the profile %1:</source>
            <translation>Hasło profilu %1:</translation>
        </message>
        <message>
            <source>Profiles</source>
            <translation>Profile</translation>
        </message>
        <message>
            <source>Wrong password.</source>
            <translation>Błędne hasło.</translation>
        </message>
        <message>
            <source>New profile</source>
            <translation>Nowy profil</translation>
        </message>
        <message>
            <source>Name of the new profile:</source>
            <translation>Nazwa nowego profilu:</translation>
        </message>
        <message>
            <source>A profile cannot have this name.</source>
            <translation>Profil nie może mieć takiej nazwy.</translation>
        </message>
        <message>
            <source>Choose a profile or make a new one first.</source>
            <translation>Najpierw wybierz profil albo utwórz nowy.</translation>
        </message>
        <message>
            <source>Rename profile</source>
            <translation>Zmień nazwę profilu</translation>
        </message>
        <message>
            <source>New name of the profile:</source>
            <translation>Nowa nazwa profilu:</translation>
        </message>
        <message>
            <source>Remove the profile %1 with all its settings and history?</source>
            <translation>Usunąć profil %1 wraz ze wszystkimi ustawieniami i historią?</translation>
        </message>
        <message>
            <source>New password (empty for none):</source>
            <translation>Nowe hasło (puste – bez hasła):</translation>
        </message>
    </context>
    <context>
        <name>VeskProtocol</name>
        <message>
            <source>Accounts</source>
            <comment>settings tag</comment>
            <translation>Konta</translation>
        </message>
        <message>
            <source>Available</source>
            <comment>presence name</comment>
            <translation>Dostępny</translation>
        </message>
        <message>
            <source>Away</source>
            <comment>presence name</comment>
            <translation>Zaraz wracam</translation>
        </message>
        <message>
            <source>Invisible</source>
            <comment>presence name</comment>
            <translation>Niewidoczny</translation>
        </message>
        <message>
            <source>Unavailable</source>
            <comment>presence name</comment>
            <translation>Niedostępny</translation>
        </message>
    </context>
    <context>
        <name>VeskProtocolPlugin</name>
        <message>
            <source>Chatty</source>
            <comment>presence type</comment>
            <translation>Chętny do rozmowy</translation>
        </message>
        <message>
            <source>Extended away</source>
            <comment>presence type</comment>
            <translation>Nieosiągalny</translation>
        </message>
        <message>
            <source>Do not Disturb</source>
            <comment>presence type</comment>
            <translation>Nie przeszkadzać</translation>
        </message>
        <message>
            <source>No authorization</source>
            <comment>subscription type</comment>
            <translation>Brak autoryzacji</translation>
        </message>
        <message>
            <source>No authorization</source>
            <comment>subscription  type</comment>
            <translation>Brak autoryzacji</translation>
        </message>
        <message>
            <source>Awaiting authorization</source>
            <comment>subscription  type</comment>
            <translation>Oczekuje na autoryzację</translation>
        </message>
        <message>
            <source>Authorized</source>
            <comment>subscription  type</comment>
            <translation>Autoryzowany</translation>
        </message>
        <message>
            <source>Vesk</source>
            <comment>account resource type</comment>
            <translation>Vesk</translation>
        </message>
        <message>
            <source>Home</source>
            <comment>account resource type</comment>
            <translation>Dom</translation>
        </message>
        <message>
            <source>Work</source>
            <comment>account resource type</comment>
            <translation>Praca</translation>
        </message>
        <message>
            <source>School</source>
            <comment>account resource type</comment>
            <translation>Szkoła</translation>
        </message>
        <message>
            <source>Resource</source>
            <comment>account resource name (xmpp)</comment>
            <translation>Zasób</translation>
        </message>
        <message>
            <source>Disable roster synchronization with server</source>
            <comment>nc</comment>
            <translation>Wyłącz synchronizację listy kontaktów z serwerem</translation>
        </message>
        <message>
            <source>Check mail for this account</source>
            <comment>nc</comment>
            <translation>Sprawdzaj pocztę tego konta</translation>
        </message>
        <message>
            <source>Plugin provides common polish protocol VeskNet support</source>
            <comment>plugin description</comment>
            <translation>Wtyczka obsługuje popularny polski protokół VeskNet</translation>
        </message>
        <message>
            <source>Looking for</source>
            <comment>who am i looking for vesk im pubdir field</comment>
            <translation>Szukam</translation>
        </message>
        <message>
            <source>Occupation</source>
            <comment>person occupation, work he is doing</comment>
            <translation>Zawód</translation>
        </message>
        <message>
            <source>Name</source>
            <comment>person name</comment>
            <translation>Imię</translation>
        </message>
        <message>
            <source>Surname</source>
            <comment>person surname</comment>
            <translation>Nazwisko</translation>
        </message>
        <message>
            <source>Nick</source>
            <comment>person nickname</comment>
            <translation>Pseudonim</translation>
        </message>
        <message>
            <source>E-mail</source>
            <comment>nc</comment>
            <translation>E-mail</translation>
        </message>
        <message>
            <source>Sex</source>
            <comment>nc</comment>
            <translation>Płeć</translation>
        </message>
        <message>
            <source>Year of birth</source>
            <comment>nc</comment>
            <translation>Rok urodzenia</translation>
        </message>
        <message>
            <source>City</source>
            <comment>nc</comment>
            <translation>Miejscowość</translation>
        </message>
        <message>
            <source>School</source>
            <comment>pubdir field</comment>
            <translation>Szkoła</translation>
        </message>
        <message>
            <source>I can make voicecalls</source>
            <comment>vesk im pubdir field</comment>
            <translation>Mogę prowadzić rozmowy głosowe</translation>
        </message>
        <message>
            <source>I can make videocalls</source>
            <comment>vesk im pubdir field</comment>
            <translation>Mogę prowadzić rozmowy wideo</translation>
        </message>
        <message>
            <source>Don't show my presence in public directory</source>
            <comment>vesk im pubdir field</comment>
            <translation>Nie pokazuj mojego statusu w katalogu publicznym</translation>
        </message>
        <message>
            <source>City</source>
            <comment>address city</comment>
            <translation>Miejscowość</translation>
        </message>
        <message>
            <source>State</source>
            <comment>person state, online or everyone</comment>
            <translation>Dostępność</translation>
        </message>
        <message>
            <source>Everyone</source>
            <comment>search everyone</comment>
            <translation>Wszyscy</translation>
        </message>
        <message>
            <source>Online only</source>
            <comment>search only online</comment>
            <translation>Tylko dostępni</translation>
        </message>
        <message>
            <source>Age from</source>
            <comment>vesk im search field, age criteria</comment>
            <translation>Wiek od</translation>
        </message>
        <message>
            <source>Age to</source>
            <comment>vesk im search field, age criteria</comment>
            <translation>Wiek do</translation>
        </message>
        <message>
            <source>Can make voicecalls</source>
            <comment>vesk im pubdir field</comment>
            <translation>Może prowadzić rozmowy głosowe</translation>
        </message>
        <message>
            <source>Can make videocalls</source>
            <comment>vesk im pubdir field</comment>
            <translation>Może prowadzić rozmowy wideo</translation>
        </message>
        <message>
            <source>Age</source>
            <comment>age</comment>
            <translation>Wiek</translation>
        </message>
    </context>
    <context>
        <name>VeskRosterFiltersTab</name>
        <message>
            <source>Add</source>
            <translation>Dodaj</translation>
        </message>
        <message>
            <source>Remove</source>
            <translation>Usuń</translation>
        </message>
        <message>
            <source>Advanced</source>
            <translation>Zaawansowane</translation>
        </message>
        <message>
            <source>New filter</source>
            <translation>Nowy filtr</translation>
        </message>
        <message>
            <source>Basic</source>
            <translation>Podstawowe</translation>
        </message>
        <message>
            <source>Group 1</source>
            <translation>Grupa 1</translation>
        </message>
        <message>
            <source>The filter "%1" could not be saved; the stored filter is kept.</source>
            <translation>Nie udało się zapisać filtra „%1”; zachowano zapisany filtr.</translation>
        </message>
        <message>
            <source>The filter "%1" could not be saved.</source>
            <translation>Nie udało się zapisać filtra „%1”.</translation>
        </message>
    </context>
    <context>
        <name>VeskSMSEra</name>
        <message>
            <source>Invalid receiver</source>
            <translation>Nieprawidłowy odbiorca</translation>
        </message>
    </context>
    <context>
        <name>VeskSMSGateway</name>
        <message>
            <source>Answer too large</source>
            <translation>Odpowiedź jest za duża</translation>
        </message>
        <message>
            <source>Error sending text message</source>
            <translation>Błąd wysyłania wiadomości tekstowej</translation>
        </message>
        <message>
            <source>Message sent</source>
            <translation>Wysłano wiadomość</translation>
        </message>
        <message>
            <source>Invalid receiver</source>
            <translation>Nieprawidłowy odbiorca</translation>
        </message>
    </context>
    <context>
        <name>VeskSMSOrangeEngine</name>
        <message>
            <source>Error reading Orange token.</source>
            <translation>Błąd odczytu tokenu Orange.</translation>
        </message>
        <message>
            <source>Message sent</source>
            <translation>Wysłano wiadomość</translation>
        </message>
        <message>
            <source>Error sending text message </source>
            <translation>Błąd wysyłania wiadomości tekstowej </translation>
        </message>
    </context>
    <context>
        <name>VeskSMSPlus</name>
        <message>
            <source>Invalid receiver</source>
            <translation>Nieprawidłowy odbiorca</translation>
        </message>
        <message>
            <source>No sender specified</source>
            <translation>Nie podano nadawcy</translation>
        </message>
        <message>
            <source>Message limit reached</source>
            <translation>Osiągnięto limit wiadomości</translation>
        </message>
        <message>
            <source>Message sent</source>
            <translation>Wysłano wiadomość</translation>
        </message>
    </context>
    <context>
        <name>VeskSettingsPanel</name>
        <message>
            <source>No configuration required.</source>
            <translation>Nie wymaga konfiguracji.</translation>
        </message>
        <message>
            <source>This plugin must be loaded to view preferences</source>
            <translation>Wtyczka musi być wczytana, aby wyświetlić jej ustawienia</translation>
        </message>
        <message>
            <source>Plugin "%1" not found!</source>
            <translation>Nie znaleziono wtyczki „%1”!</translation>
        </message>
        <message>
            <source>Look and Feel</source>
            <translation>Wygląd</translation>
        </message>
        <message>
            <source>Associations</source>
            <translation>Skojarzenia</translation>
        </message>
        <message>
            <source>Status</source>
            <translation>Status</translation>
        </message>
        <message>
            <source>General</source>
            <translation>Ogólne</translation>
        </message>
    </context>
    <context>
        <name>VeskXmlProtocol</name>
        <message>
            <source>Stanza too large</source>
            <translation>Stanza jest za duża</translation>
        </message>
        <message>
            <source>Stanza nested too deep</source>
            <translation>Zbyt głębokie zagnieżdżenie stanzy</translation>
        </message>
    </context>
    <context>
        <name>VeskXmppPlugin</name>
        <message>
            <source>Security</source>
            <comment>security settings in xmpp protocol</comment>
            <translation>Bezpieczeństwo</translation>
        </message>
        <message>
            <source>Host</source>
            <comment>xmpp server address</comment>
            <translation>Host</translation>
        </message>
        <message>
            <source>Server</source>
            <comment>server settings group box</comment>
            <translation>Serwer</translation>
        </message>
        <message>
            <source>Port</source>
            <comment>server port</comment>
            <translation>Port</translation>
        </message>
        <message>
            <source>Allow plaintext authentication without TLS/SSL encryption</source>
            <comment>security settings in xmpp protocol</comment>
            <translation>Zezwalaj na uwierzytelnianie jawnym tekstem bez szyfrowania TLS/SSL</translation>
        </message>
        <message>
            <source>Use TLS if available</source>
            <comment>security settings in xmpp protocol</comment>
            <translation>Używaj TLS, jeśli jest dostępny</translation>
        </message>
        <message>
            <source>Require TLS</source>
            <comment>security settings in xmpp protocol</comment>
            <translation>Wymagaj TLS</translation>
        </message>
        <message>
            <source>Chatty</source>
            <comment>presence type</comment>
            <translation>Chętny do rozmowy</translation>
        </message>
        <message>
            <source>Extended away</source>
            <comment>presence type</comment>
            <translation>Nieosiągalny</translation>
        </message>
        <message>
            <source>Do not Disturb</source>
            <comment>presence type</comment>
            <translation>Nie przeszkadzać</translation>
        </message>
        <message>
            <source>No authorization</source>
            <comment>subscription type</comment>
            <translation>Brak autoryzacji</translation>
        </message>
        <message>
            <source>No authorization</source>
            <comment>subscription  type</comment>
            <translation>Brak autoryzacji</translation>
        </message>
        <message>
            <source>Awaiting authorization</source>
            <comment>subscription  type</comment>
            <translation>Oczekuje na autoryzację</translation>
        </message>
        <message>
            <source>Authorized</source>
            <comment>subscription  type</comment>
            <translation>Autoryzowany</translation>
        </message>
        <message>
            <source>Display name</source>
            <comment>xmpp</comment>
            <translation>Nazwa wyświetlana</translation>
        </message>
        <message>
            <source>Surname</source>
            <comment>xmpp</comment>
            <translation>Nazwisko</translation>
        </message>
        <message>
            <source>Name</source>
            <comment>xmpp</comment>
            <translation>Imię</translation>
        </message>
        <message>
            <source>Nickname</source>
            <comment>xmpp</comment>
            <translation>Pseudonim</translation>
        </message>
        <message>
            <source>Url</source>
            <comment>xmpp</comment>
            <translation>Adres URL</translation>
        </message>
        <message>
            <source>Birthday</source>
            <comment>xmpp</comment>
            <translation>Data urodzenia</translation>
        </message>
        <message>
            <source>Vesk</source>
            <comment>account resource type</comment>
            <translation>Vesk</translation>
        </message>
        <message>
            <source>Home</source>
            <comment>account resource type</comment>
            <translation>Dom</translation>
        </message>
        <message>
            <source>Work</source>
            <comment>account resource type</comment>
            <translation>Praca</translation>
        </message>
        <message>
            <source>School</source>
            <comment>account resource type</comment>
            <translation>Szkoła</translation>
        </message>
        <message>
            <source>Resource</source>
            <comment>account resource name (xmpp)</comment>
            <translation>Zasób</translation>
        </message>
        <message>
            <source>Disable roster synchronization with server</source>
            <comment>nc</comment>
            <translation>Wyłącz synchronizację listy kontaktów z serwerem</translation>
        </message>
        <message>
            <source>Xmpp protocol support</source>
            <comment>plugin description</comment>
            <translation>Obsługa protokołu XMPP</translation>
        </message>
        <message>
            <source>Login</source>
            <comment>nc</comment>
            <translation>Login</translation>
        </message>
        <message>
            <source>XMPP error</source>
            <comment>xmpp</comment>
            <translation>Błąd XMPP</translation>
        </message>
        <message>
            <source>The server cannot hide your presence; the account stays offline to your contacts: </source>
            <comment>xmpp</comment>
            <translation>Serwer nie potrafi ukryć Twojego statusu; dla kontaktów konto pozostaje niedostępne: </translation>
        </message>
        <message>
            <source>Services browser</source>
            <comment>xmpp</comment>
            <translation>Przeglądarka usług</translation>
        </message>
        <message>
            <source>The server offers no TLS encryption, which this account requires</source>
            <comment>xmpp</comment>
            <translation>Serwer nie oferuje szyfrowania TLS, którego wymaga to konto</translation>
        </message>
        <message>
            <source>The server offers only plaintext authentication without encryption, which this account does not allow</source>
            <comment>xmpp</comment>
            <translation>Serwer oferuje tylko uwierzytelnianie jawnym tekstem bez szyfrowania, na które to konto nie zezwala</translation>
        </message>
        <message>
            <source>XMPP authorization error</source>
            <translation>Błąd autoryzacji XMPP</translation>
        </message>
        <message>
            <source>No supported authorization method found. Can't login xmpp account </source>
            <translation>Nie znaleziono obsługiwanej metody autoryzacji. Nie można zalogować konta XMPP </translation>
        </message>
        <message>
            <source>The server did not prove that it knows the password</source>
            <comment>xmpp</comment>
            <translation>Serwer nie udowodnił, że zna hasło</translation>
        </message>
        <message>
            <source>The server offers no supported protection of the authentication</source>
            <comment>xmpp</comment>
            <translation>Serwer nie oferuje obsługiwanej ochrony uwierzytelniania</translation>
        </message>
        <message>
            <source>The same account logged in elsewhere with the same resource "%1", so it went offline here</source>
            <comment>xmpp</comment>
            <translation>To samo konto zalogowało się w innym miejscu z tym samym zasobem „%1”, więc tutaj zostało rozłączone</translation>
        </message>
        <message>
            <source>The server of %1 keeps no privacy lists: your status cannot be hidden from single contacts.</source>
            <comment>xmpp</comment>
            <translation>Serwer konta %1 nie prowadzi list prywatności: nie można ukryć statusu przed wybranymi kontaktami.</translation>
        </message>
        <message>
            <source>it could not process what was sent</source>
            <comment>xmpp</comment>
            <translation>nie mógł przetworzyć wysłanych danych</translation>
        </message>
        <message>
            <source>it does not accept the name space prefix that was sent</source>
            <comment>xmpp</comment>
            <translation>nie przyjmuje wysłanego prefiksu przestrzeni nazw</translation>
        </message>
        <message>
            <source>the connection was idle for too long</source>
            <comment>xmpp</comment>
            <translation>połączenie było zbyt długo bezczynne</translation>
        </message>
        <message>
            <source>it no longer serves the account's domain</source>
            <comment>xmpp</comment>
            <translation>nie obsługuje już domeny konta</translation>
        </message>
        <message>
            <source>it does not serve the account's domain</source>
            <comment>xmpp</comment>
            <translation>nie obsługuje domeny konta</translation>
        </message>
        <message>
            <source>an address it needs was missing</source>
            <comment>xmpp</comment>
            <translation>zabrakło potrzebnego mu adresu</translation>
        </message>
        <message>
            <source>it had an internal error</source>
            <comment>xmpp</comment>
            <translation>wystąpił w nim błąd wewnętrzny</translation>
        </message>
        <message>
            <source>it does not accept the sender's address</source>
            <comment>xmpp</comment>
            <translation>nie przyjmuje adresu nadawcy</translation>
        </message>
        <message>
            <source>it does not accept the name space that was sent</source>
            <comment>xmpp</comment>
            <translation>nie przyjmuje wysłanej przestrzeni nazw</translation>
        </message>
        <message>
            <source>what was sent is not valid XML</source>
            <comment>xmpp</comment>
            <translation>wysłane dane nie są poprawnym XML-em</translation>
        </message>
        <message>
            <source>data was sent before the login was accepted</source>
            <comment>xmpp</comment>
            <translation>dane wysłano przed przyjęciem logowania</translation>
        </message>
        <message>
            <source>what was sent is not well-formed XML</source>
            <comment>xmpp</comment>
            <translation>wysłane dane nie są poprawnie zbudowanym XML-em</translation>
        </message>
        <message>
            <source>the account broke a rule of the server</source>
            <comment>xmpp</comment>
            <translation>konto naruszyło zasady serwera</translation>
        </message>
        <message>
            <source>it could not reach a server it needs</source>
            <comment>xmpp</comment>
            <translation>nie mógł połączyć się z potrzebnym mu serwerem</translation>
        </message>
        <message>
            <source>it asked for the connection to start anew</source>
            <comment>xmpp</comment>
            <translation>poprosił o rozpoczęcie połączenia od nowa</translation>
        </message>
        <message>
            <source>it is overloaded</source>
            <comment>xmpp</comment>
            <translation>jest przeciążony</translation>
        </message>
        <message>
            <source>what was sent uses XML that is not allowed</source>
            <comment>xmpp</comment>
            <translation>wysłane dane zawierają niedozwolony XML</translation>
        </message>
        <message>
            <source>the account is to connect to another server</source>
            <comment>xmpp</comment>
            <translation>konto ma łączyć się z innym serwerem</translation>
        </message>
        <message>
            <source>it is shutting down</source>
            <comment>xmpp</comment>
            <translation>jest wyłączany</translation>
        </message>
        <message>
            <source>it does not support the text encoding that was sent</source>
            <comment>xmpp</comment>
            <translation>nie obsługuje kodowania wysłanego tekstu</translation>
        </message>
        <message>
            <source>it requires a feature this program does not support</source>
            <comment>xmpp</comment>
            <translation>wymaga funkcji, której ten program nie obsługuje</translation>
        </message>
        <message>
            <source>it does not support an element that was sent</source>
            <comment>xmpp</comment>
            <translation>nie obsługuje wysłanego elementu</translation>
        </message>
        <message>
            <source>it does not support this version of the protocol</source>
            <comment>xmpp</comment>
            <translation>nie obsługuje tej wersji protokołu</translation>
        </message>
        <message>
            <source>it gave no reason known to this program</source>
            <comment>xmpp</comment>
            <translation>nie podał powodu znanego temu programowi</translation>
        </message>
    </context>
    <context>
        <name>VideoVoip_Transmission_MainWindow</name>
        <message>
            <source>Chat</source>
            <translation>Rozmowa</translation>
        </message>
        <message>
            <source>Do you want to talk with user:</source>
            <translation>Czy chcesz rozmawiać z użytkownikiem:</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>Anuluj</translation>
        </message>
        <message>
            <source>Accept</source>
            <translation>Akceptuj</translation>
        </message>
        <message>
            <source>Ignore</source>
            <translation>Ignoruj</translation>
        </message>
        <message>
            <source>Waiting for acceptation from user:</source>
            <translation>Oczekiwanie na zgodę użytkownika:</translation>
        </message>
        <message>
            <source>Connecting with:</source>
            <translation>Łączenie z:</translation>
        </message>
    </context>
    <context>
        <name>Xmpp_ServicesBrowser_MainWidget</name>
        <message>
            <source>Xmpp services browser</source>
            <translation>Przeglądarka usług XMPP</translation>
        </message>
        <message>
            <source>Show</source>
            <translation>Pokaż</translation>
        </message>
        <message>
            <source>Name</source>
            <translation>Nazwa</translation>
        </message>
        <message>
            <source>JID</source>
            <translation>JID</translation>
        </message>
    </context>
</TS>
