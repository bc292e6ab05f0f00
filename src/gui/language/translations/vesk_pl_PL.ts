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
</context>
</TS>
