<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pl_PL">
<context>
    <name>GuiPluginFixture</name>
    <message>
        <source>Good morning</source>
        <translation>Dzień dobry</translation>
    </message>
</context>
</TS>
