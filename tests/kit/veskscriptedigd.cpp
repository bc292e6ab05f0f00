/*
 * Serves a scripted UPnP gateway through a VeskHttpStub. The constructor serves the device
 * description at /rootDesc.xml and sends every request on the control path to control(). control()
 * parses each SOAP POST, records it and answers from the gateway state. The setters change that
 * state from the test while the stub answers on its own thread, so every read and write of the
 * state takes m_mutex. AddPortMapping and DeletePortMapping keep m_mappings as "protocol port"
 * keys.
 */
#include "veskscriptedigd.h"
#include "veskconstrange.h"

#include <QMutexLocker>
#include <QXmlStreamReader>

namespace {

// The namespace of every action response element that response() builds.
const char serviceType[] = "urn:schemas-upnp-org:service:WANIPConnection:1";
// Must equal the controlURL of the WANIPConnection service in description(), since that is where
// clients send their actions.
const char controlPath[] = "/ctl/IPConn";

// Nests three devices: InternetGatewayDevice, then WANDevice, then WANConnectionDevice. Only the
// innermost service's control URL is handled here; the other URLs it lists get no handler in this
// file.
QByteArray description()
{
    return QByteArrayLiteral("<?xml version=\"1.0\"?>\r\n"
                             "<root xmlns=\"urn:schemas-upnp-org:device-1-0\">"
                             "<specVersion><major>1</major><minor>0</minor></specVersion>"
                             "<device>"
                             "<deviceType>urn:schemas-upnp-org:device:InternetGatewayDevice:1</deviceType>"
                             "<friendlyName>Scripted gateway</friendlyName><manufacturer>vesk tests</manufacturer>"
                             "<modelName>scripted</modelName><UDN>uuid:00000000-0000-0000-0000-000000000001</UDN>"
                             "<deviceList><device>"
                             "<deviceType>urn:schemas-upnp-org:device:WANDevice:1</deviceType>"
                             "<friendlyName>WAN device</friendlyName><manufacturer>vesk tests</manufacturer>"
                             "<modelName>scripted</modelName><UDN>uuid:00000000-0000-0000-0000-000000000002</UDN>"
                             "<serviceList><service>"
                             "<serviceType>urn:schemas-upnp-org:service:WANCommonInterfaceConfig:1</serviceType>"
                             "<serviceId>urn:upnp-org:serviceId:WANCommonIFC1</serviceId>"
                             "<controlURL>/ctl/CmnIfCfg</controlURL><eventSubURL>/evt/CmnIfCfg</eventSubURL>"
                             "<SCPDURL>/WANCfg.xml</SCPDURL>"
                             "</service></serviceList>"
                             "<deviceList><device>"
                             "<deviceType>urn:schemas-upnp-org:device:WANConnectionDevice:1</deviceType>"
                             "<friendlyName>WAN connection</friendlyName><manufacturer>vesk tests</manufacturer>"
                             "<modelName>scripted</modelName><UDN>uuid:00000000-0000-0000-0000-000000000003</UDN>"
                             "<serviceList><service>"
                             "<serviceType>urn:schemas-upnp-org:service:WANIPConnection:1</serviceType>"
                             "<serviceId>urn:upnp-org:serviceId:WANIPConn1</serviceId>"
                             "<controlURL>/ctl/IPConn</controlURL><eventSubURL>/evt/IPConn</eventSubURL>"
                             "<SCPDURL>/WANIPCn.xml</SCPDURL>"
                             "</service></serviceList>"
                             "</device></deviceList>"
                             "</device></deviceList>"
                             "</device>"
                             "</root>\r\n");
}

// Wraps a SOAP body in an envelope with a text/xml content type and the given HTTP status. It also
// adds an empty EXT header, which UPnP control responses carry.
VeskHttpStub::Answer envelope(int status, const QByteArray &body)
{
    VeskHttpStub::Answer answer =
        VeskHttpStub::Answer::ok("<?xml version=\"1.0\"?>\r\n"
                                 "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                                 "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body>"
                                     + body + "</s:Body></s:Envelope>\r\n",
                                 "text/xml; charset=\"utf-8\"");
    answer.status = status;
    answer.headers.append(qMakePair(QByteArray("EXT"), QByteArray()));
    return answer;
}

// Example: action "GetExternalIPAddress" yields a <u:GetExternalIPAddressResponse> element in the
// service namespace with the arguments inside, sent with status 200.
VeskHttpStub::Answer response(const QByteArray &action, const QByteArray &arguments = QByteArray())
{
    return envelope(
        200, "<u:" + action + "Response xmlns:u=\"" + serviceType + "\">" + arguments + "</u:" + action + "Response>");
}

// UPnP errors go out as HTTP 500 with a SOAP Fault whose detail carries the numeric errorCode and
// its description.
VeskHttpStub::Answer fault(int code, const QByteArray &description)
{
    return envelope(500,
                    "<s:Fault><faultcode>s:Client</faultcode><faultstring>UPnPError</faultstring><detail>"
                    "<UPnPError xmlns=\"urn:schemas-upnp-org:control-1-0\"><errorCode>"
                        + QByteArray::number(code) + "</errorCode><errorDescription>" + description
                        + "</errorDescription></UPnPError></detail></s:Fault>");
}

// The action element inside the SOAP body, with its argument elements.
bool parseAction(const QByteArray &body, VeskScriptedIgd::Action *action)
{
    // Tracks element depth to find the action. Body is found at some depth, the action is its
    // first-level child and the arguments are its second-level children. Example: Envelope is 1,
    // Body 2, AddPortMapping 3, NewExternalPort 4.
    QXmlStreamReader xml(body);
    int depth = 0;
    int bodyDepth = -1;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            ++depth;
            // Only the first Body counts. Elements nested deeper than the arguments are skipped.
            if (bodyDepth < 0 && xml.name() == QLatin1String("Body")) {
                bodyDepth = depth;
            } else if (bodyDepth >= 0 && depth == bodyDepth + 1) {
                action->name = xml.name().toLatin1();
            } else if (bodyDepth >= 0 && depth == bodyDepth + 2) {
                const QByteArray name = xml.name().toLatin1();
                // readElementText consumes the argument's end element, so the isEndElement branch
                // never sees it and depth is lowered here instead. A repeated argument name keeps
                // its last value.
                action->arguments.insert(name, xml.readElementText().toUtf8());
                --depth;
            }
        } else if (xml.isEndElement()) {
            --depth;
        }
    }
    // Malformed XML, or a body without an action element, makes control() answer error 401.
    return !xml.hasError() && !action->name.isEmpty();
}

} // namespace

VeskScriptedIgd::VeskScriptedIgd(QObject *parent)
    : QObject(parent)
{
    // The lambda captures this. The header keeps m_http as the last member so the stub stops
    // before the state it reads is destroyed.
    m_http.queue(QStringLiteral("/rootDesc.xml"), VeskHttpStub::Answer::ok(description(), "text/xml"));
    m_http.respond(QLatin1String(controlPath),
                   [this](const VeskHttpStub::Request &request) { return control(request); });
}

bool VeskScriptedIgd::listen()
{
    return m_http.listen();
}

QUrl VeskScriptedIgd::descriptionUrl() const
{
    return m_http.url(QStringLiteral("/rootDesc.xml"));
}

void VeskScriptedIgd::setExternalAddress(const QByteArray &address)
{
    QMutexLocker lock(&m_mutex);
    m_externalAddress = address;
}

void VeskScriptedIgd::setRefuseMappings(bool refuse)
{
    QMutexLocker lock(&m_mutex);
    m_refuse = refuse;
}

void VeskScriptedIgd::setMappingAnswerDelay(int milliseconds)
{
    QMutexLocker lock(&m_mutex);
    m_mappingAnswerDelay = milliseconds;
}

QList<VeskScriptedIgd::Action> VeskScriptedIgd::actions() const
{
    QMutexLocker lock(&m_mutex);
    return m_actions;
}

// Filters a copy taken under the lock by actions(), so the loop runs without holding m_mutex.
QList<VeskScriptedIgd::Action> VeskScriptedIgd::actions(const QByteArray &name) const
{
    QList<Action> out;
    for (const Action &action : vesk_constRange(actions()))
        if (action.name == name)
            out << action;
    return out;
}

QStringList VeskScriptedIgd::mappings() const
{
    QMutexLocker lock(&m_mutex);
    return m_mappings;
}

VeskHttpStub::Answer VeskScriptedIgd::control(const VeskHttpStub::Request &request)
{
    Action action;
    // Anything other than a parsable POST is answered "Invalid Action" before any state is read or
    // recorded.
    if (request.method != "POST" || !parseAction(request.body, &action))
        return fault(401, "Invalid Action");
    QMutexLocker lock(&m_mutex);
    // Every parsed action is recorded, including those that end up answered with a fault.
    m_actions << action;
    const bool connected = m_externalAddress != "0.0.0.0";
    if (action.name == "GetStatusInfo") {
        return response(action.name,
                        QByteArray("<NewConnectionStatus>") + (connected ? "Connected" : "Disconnected")
                            + "</NewConnectionStatus><NewLastConnectionError>ERROR_NONE"
                              "</NewLastConnectionError><NewUptime>1000</NewUptime>");
    }
    if (action.name == "GetExternalIPAddress")
        return response(action.name, "<NewExternalIPAddress>" + m_externalAddress + "</NewExternalIPAddress>");
    // Example: NewProtocol "TCP" and NewExternalPort "40000" give "TCP 40000". Missing arguments
    // leave their parts empty, giving " ".
    const QString key =
        QString::fromLatin1(action.arguments.value("NewProtocol") + ' ' + action.arguments.value("NewExternalPort"));
    if (action.name == "AddPortMapping") {
        // A refused mapping and a second request for the same protocol and port both get error
        // 718, and neither changes m_mappings.
        if (m_refuse || m_mappings.contains(key))
            return fault(718, "ConflictInMappingEntry");
        m_mappings << key;
        VeskHttpStub::Answer granted = response(action.name);
        // The mapping is already listed before the delayed answer goes out, so mappings() shows it
        // during the delay.
        granted.delayMs = m_mappingAnswerDelay;
        return granted;
    }
    if (action.name == "DeletePortMapping") {
        // removeOne removes a single entry; deleting a key that is not held gets error 714.
        if (!m_mappings.removeOne(key))
            return fault(714, "NoSuchEntryInArray");
        return response(action.name);
    }
    // Any other action name, including those of the other services in the description, is refused
    // with 401.
    return fault(401, "Invalid Action");
}
