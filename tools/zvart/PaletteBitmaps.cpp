// The component palette bitmaps. Every picture has three layers: a motif
// that says what kind of component it is (a client sends from a computer, a
// server takes into a tower, an intercept is a funnel, a log a sheet, an I/O
// handler a plug, a SASL mechanism a key, a coder turns a document into a
// block), a symbol for the protocol or purpose, and a short label on a tag in
// the colour of the palette page. Datagram (UDP) classes draw their arrow
// dashed, so a TCP and a UDP variant differ at a glance.
//
// The bottom-left pixel is always the background, which the IDE takes as the
// transparent colour.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <string>

#include "Art.h"
#include "Canvas.h"

namespace Zvart {

namespace {

constexpr int Side = 24;
// Splits the picture: rows 0 to 16 belong to the motif and symbol, rows 17 to 23 to the label.
// Those seven label rows are the font's five with one row of tag above and one below, so changing
// this value means changing the layout of both parts.
constexpr int MotifHeight = 17;
// Doubles as the colour that Draw insists on in the bottom-left pixel and that DrawLabel uses to
// cut the corners off the tag. The canvas starts out filled with it, so a '.' in a sprite shows it
// wherever nothing was drawn before.
constexpr TRgb Background = Rgb(192, 192, 192);
// The same value as 'k' in the sprite key, so that frames and lines drawn by calls match the
// outlines drawn by sprites.
constexpr TRgb Ink = Rgb(32, 32, 32);
constexpr TRgb White = Rgb(255, 255, 255);

// The page decides only the colour of a picture; the layout comes from TKind. The two are set
// separately in each table row, so the log components can share the colour of the intercepts and
// still have a motif of their own.
enum class TPage { Clients, Servers, Intercepts, IoHandlers, Sasl, Misc };

// This colour is used twice in a picture: DrawMotif passes it on as the accent that 'x' stands for
// in sprites, and DrawLabel fills the tag with it, under white text. A new page colour therefore
// has to be dark enough for white letters.
TRgb PageColour(TPage page) {
  switch (page) {
    case TPage::Clients: return Rgb(0, 82, 170);
    case TPage::Servers: return Rgb(0, 120, 52);
    case TPage::Intercepts: return Rgb(124, 44, 146);
    case TPage::IoHandlers: return Rgb(190, 88, 0);
    case TPage::Sasl: return Rgb(168, 28, 40);
    case TPage::Misc: return Rgb(0, 112, 124);
  }
  // Reached only by a value that has no case above. There is no default label, which lets a
  // compiler that checks switches over enumerations point out a page that was added without a
  // colour.
  throw EArt("unknown palette page");
}

// Selects the layout in DrawMotif, and with it which other fields of a table row count. Intercept,
// Log, IoHandler and Mechanism share one layout and differ in the sprite on the left. Encoder and
// Decoder share another, mirrored, and do not look at the topic at all.
enum class TKind { Client, Server, Mapped, Intercept, Log, IoHandler, Mechanism, Encoder, Decoder, Plain };

// Names the symbol that DrawTopic draws. None is not simply an empty space: a Client without a
// topic gets a large centred monitor, and a Server without one gets a centred tower and no arrow.
// A Plain component with None would have nothing but its label.
enum class TTopic {
  None, Monitor, Gear, Ping, Clock, Sun, Calendar, Envelope, StampedEnvelope, Envelopes, Globe, Folder,
  Terminal, Book, Tree, Echo, Hand, IdCard, Person, People, Multicast, Speech, Printer, Newspaper,
  Quote, Bars, Network, Gauge, Pager, Sheet, Question, Letters, Trash, Gopher, Shield, Sock, NoFrost,
  Spool, Spools, Needle, Cookie, Calculator, Eye, Mailbox, Cross, Squeeze, Padlock, Key, Bug,
  Lightning, Floppy, Waves, Stack, Chain, Hash, Certificate, Door, Hourglass, List,
};

// Bits that are combined in TGlyph::Flags, so each value needs a bit of its own; the enumeration
// is unscoped to let them convert to unsigned. Each bit matters to certain kinds only: Datagram to
// Client, Server and Mapped, OnServer to the four kinds with a symbol on the right, Message to the
// coders. Elsewhere it is ignored.
enum TFlags : unsigned {
  Solid = 0,
  Datagram = 1,  // a dashed arrow
  OnServer = 2,  // the server side of an intercept or I/O handler: a rack beside it
  Message = 4,   // a coder of whole messages: an envelope instead of a document
};

// One row of the tables below, holding everything that Draw needs. Class becomes the file name in
// upper case and appears in error messages. Label may use only characters of the pixel font and
// may be at most 24 pixels wide, which Draw checks while running, not the compiler. Leaving out
// Flags gives a solid arrow and no extras.
struct TGlyph {
  const char* Class;
  TPage Page;
  TKind Kind;
  TTopic Topic;
  const char* Label;
  unsigned Flags = Solid;
};

using enum TPage;
using enum TKind;
using enum TTopic;

// The classes that the core package registers.
constexpr TGlyph CoreGlyphs[] = {
    {"TZvTCPClient", Clients, Client, None, "TCP"},
    {"TZvUDPClient", Clients, Client, None, "UDP", Datagram},
    {"TZvCmdTCPClient", Clients, Client, Gear, "CMD"},
    {"TZvIcmpClient", Clients, Client, Ping, "ICMP", Datagram},
    {"TZvUDPServer", Servers, Server, Monitor, "UDP", Datagram},
    {"TZvCmdTCPServer", Servers, Server, Gear, "CMD"},
    {"TZvSimpleServer", Servers, Server, None, "SIMPLE"},
    {"TZvTCPServer", Servers, Server, Monitor, "TCP"},
    {"TZvIOHandlerStack", IoHandlers, IoHandler, Stack, "STACK"},
    {"TZvIOHandlerStream", IoHandlers, IoHandler, Waves, "STRM"},
    {"TZvServerIOHandlerStack", IoHandlers, IoHandler, Stack, "STACK", OnServer},
    {"TZvConnectionIntercept", Intercepts, Intercept, Chain, "CONN"},
    {"TZvInterceptSimLog", Intercepts, Intercept, Sheet, "SIM"},
    {"TZvInterceptThrottler", Intercepts, Intercept, Gauge, "THROT"},
    {"TZvLogDebug", Intercepts, Log, Bug, "DEBUG"},
    {"TZvLogEvent", Intercepts, Log, Lightning, "EVENT"},
    {"TZvLogFile", Intercepts, Log, Floppy, "FILE"},
    {"TZvLogStream", Intercepts, Log, Waves, "STRM"},
    {"TZvSocksInfo", Misc, Plain, Sock, "SOCKS"},
    {"TZvAntiFreeze", Misc, Plain, NoFrost, "ANTI"},
    {"TZvSchedulerOfThreadDefault", Misc, Plain, Spool, "DEF"},
    {"TZvSchedulerOfThreadPool", Misc, Plain, Spools, "POOL"},
    {"TZvThreadComponent", Misc, Plain, Needle, "THREAD"},
};

// The classes of the protocols package, and a few that it keeps pictures for
// without registering them (their names are already in upper case). TZvDICT
// and TZvCompressorZLibEx register without a picture, so they have no entry.
constexpr TGlyph ProtocolGlyphs[] = {
    {"TZvDayTime", Clients, Client, Sun, "DAY"},
    {"TZvDayTimeUDP", Clients, Client, Sun, "DAY", Datagram},
    {"TZvDNSResolver", Clients, Client, Tree, "DNS", Datagram},
    {"TZvEcho", Clients, Client, Echo, "ECHO"},
    {"TZvEchoUDP", Clients, Client, Echo, "ECHO", Datagram},
    {"TZvFinger", Clients, Client, Hand, "FINGER"},
    {"TZvFTP", Clients, Client, Folder, "FTP"},
    {"TZvGopher", Clients, Client, Gopher, "GOPHER"},
    {"TZvHTTP", Clients, Client, Globe, "HTTP"},
    {"TZvIdent", Clients, Client, IdCard, "IDENT"},
    {"TZvIMAP4", Clients, Client, Envelopes, "IMAP4"},
    {"TZvIPMCastClient", Clients, Client, Multicast, "MCAST", Datagram},
    {"TZvIRC", Clients, Client, Speech, "IRC"},
    {"TZvLPR", Clients, Client, Printer, "LPR"},
    {"TZvNNTP", Clients, Client, Newspaper, "NNTP"},
    {"TZvPOP3", Clients, Client, Envelope, "POP3"},
    {"TZvQOTD", Clients, Client, Quote, "QOTD"},
    {"TZvQOTDUDP", Clients, Client, Quote, "QOTD", Datagram},
    {"TZvRexec", Clients, Client, Terminal, "REXEC"},
    {"TZvRSH", Clients, Client, Terminal, "RSH"},
    {"TZvSMTP", Clients, Client, StampedEnvelope, "SMTP"},
    {"TZvSMTPRelay", Clients, Client, StampedEnvelope, "RELAY"},
    {"TZvSNMP", Clients, Client, Network, "SNMP", Datagram},
    {"TZvSNPP", Clients, Client, Pager, "SNPP"},
    {"TZvSNTP", Clients, Client, Clock, "SNTP", Datagram},
    {"TZvSysLog", Clients, Client, Sheet, "SYSLOG", Datagram},
    {"TZvSystat", Clients, Client, Bars, "SYSTAT"},
    {"TZvSystatUDP", Clients, Client, Bars, "SYSTAT", Datagram},
    {"TZvTelnet", Clients, Client, Terminal, "TELNET"},
    {"TZvTime", Clients, Client, Clock, "TIME"},
    {"TZvTimeUDP", Clients, Client, Clock, "TIME", Datagram},
    {"TZvTrivialFTP", Clients, Client, Folder, "TFTP", Datagram},
    {"TZvWhois", Clients, Client, Question, "WHOIS"},

    {"TZvChargenServer", Servers, Server, Letters, "CHGEN"},
    {"TZvChargenUDPServer", Servers, Server, Letters, "CHGEN", Datagram},
    {"TZvDayTimeServer", Servers, Server, Sun, "DAY"},
    {"TZvDayTimeUDPServer", Servers, Server, Sun, "DAY", Datagram},
    {"TZvDICTServer", Servers, Server, Book, "DICT"},
    {"TZvDISCARDServer", Servers, Server, Trash, "DISCRD"},
    {"TZvDiscardUDPServer", Servers, Server, Trash, "DISCRD", Datagram},
    {"TZvDNSServer", Servers, Server, Tree, "DNS", Datagram},
    {"TZvECHOServer", Servers, Server, Echo, "ECHO"},
    {"TZvEchoUDPServer", Servers, Server, Echo, "ECHO", Datagram},
    {"TZvFingerServer", Servers, Server, Hand, "FINGER"},
    {"TZvFTPServer", Servers, Server, Folder, "FTP"},
    {"TZvGopherServer", Servers, Server, Gopher, "GOPHER"},
    {"TZvHTTPProxyServer", Servers, Server, Shield, "PROXY"},
    {"TZvHTTPServer", Servers, Server, Globe, "HTTP"},
    {"TZvIdentServer", Servers, Server, IdCard, "IDENT"},
    {"TZvIMAP4Server", Servers, Server, Envelopes, "IMAP4"},
    {"TZvIPMCastServer", Servers, Server, Multicast, "MCAST", Datagram},
    {"TZvIRCServer", Servers, Server, Speech, "IRC"},
    {"TZvMappedFTP", Servers, Mapped, Folder, "MFTP"},
    {"TZvMappedPOP3", Servers, Mapped, Envelope, "MPOP3"},
    {"TZvMappedPortTCP", Servers, Mapped, Monitor, "MTCP"},
    {"TZvMappedPortUDP", Servers, Mapped, Monitor, "MUDP", Datagram},
    {"TZvMappedTelnet", Servers, Mapped, Terminal, "MTEL"},
    {"TZvNNTPServer", Servers, Server, Newspaper, "NNTP"},
    {"TZvPOP3Server", Servers, Server, Envelope, "POP3"},
    {"TZvQOTDServer", Servers, Server, Quote, "QOTD"},
    {"TZvQotdUDPServer", Servers, Server, Quote, "QOTD", Datagram},
    {"TZvRexecServer", Servers, Server, Terminal, "REXEC"},
    {"TZvRSHServer", Servers, Server, Terminal, "RSH"},
    {"TZvSMTPServer", Servers, Server, StampedEnvelope, "SMTP"},
    {"TZvSocksServer", Servers, Server, Sock, "SOCKS"},
    {"TZvSyslogServer", Servers, Server, Sheet, "SYSLOG", Datagram},
    {"TZvSystatServer", Servers, Server, Bars, "SYSTAT"},
    {"TZvSystatUDPServer", Servers, Server, Bars, "SYSTAT", Datagram},
    {"TZvTelnetServer", Servers, Server, Terminal, "TELNET"},
    {"TZvTimeServer", Servers, Server, Clock, "TIME"},
    {"TZvTimeUDPServer", Servers, Server, Clock, "TIME", Datagram},
    {"TZvTrivialFTPServer", Servers, Server, Folder, "TFTP", Datagram},
    {"TZvWhoIsServer", Servers, Server, Question, "WHOIS"},

    {"TZvServerInterceptLogEvent", Intercepts, Intercept, Lightning, "EVENT", OnServer},
    {"TZvServerInterceptLogFile", Intercepts, Intercept, Floppy, "FILE", OnServer},

    {"TZvServerIOHandlerSSLOpenSSL", IoHandlers, IoHandler, Padlock, "OSSL", OnServer},
    {"TZvSSLIOHandlerSocketOpenSSL", IoHandlers, IoHandler, Padlock, "OSSL"},

    {"TZvSASLAnonymous", Sasl, Mechanism, Question, "ANON"},
    {"TZvSASLCRAMMD5", Sasl, Mechanism, Hash, "CRAM"},
    {"TZvSASLExternal", Sasl, Mechanism, Certificate, "EXT"},
    {"TZvSASLLogin", Sasl, Mechanism, Door, "LOGIN"},
    {"TZvSASLOTP", Sasl, Mechanism, Hourglass, "OTP"},
    {"TZvSASLPlain", Sasl, Mechanism, Sheet, "PLAIN"},
    {"TZvSASLSKey", Sasl, Mechanism, Padlock, "SKEY"},
    {"TZvUserPassProvider", Sasl, Mechanism, Person, "UPASS"},

    {"TZvConnectThroughHttpProxy", Misc, Plain, Shield, "PROXY"},
    {"TZvCookieManager", Misc, Plain, Cookie, "COOKIE"},
    {"TZvEncoderMIME", Misc, Encoder, None, "MIME"},
    {"TZvEncoderUUE", Misc, Encoder, None, "UUE"},
    {"TZvEncoderXXE", Misc, Encoder, None, "XXE"},
    {"TZvEncoderQuotedPrintable", Misc, Encoder, None, "QP"},
    {"TZvDateTimeStamp", Misc, Plain, Calendar, "STAMP"},
    {"TZvDecoderMIME", Misc, Decoder, None, "MIME"},
    {"TZvDecoderUUE", Misc, Decoder, None, "UUE"},
    {"TZvDecoderXXE", Misc, Decoder, None, "XXE"},
    {"TZvDecoderQuotedPrintable", Misc, Decoder, None, "QP"},
    {"TZvIPWatch", Misc, Plain, Eye, "WATCH"},
    {"TZvMailBox", Misc, Plain, Mailbox, "MBOX"},
    {"TZvMessage", Misc, Plain, Envelope, "MSG"},
    {"TZvMessageDecoderMIME", Misc, Decoder, None, "MIME", Message},
    {"TZvMessageEncoderMIME", Misc, Encoder, None, "MIME", Message},
    {"TZvMessageDecoderYenc", Misc, Decoder, None, "YENC", Message},
    {"TZvMessageEncoderYenc", Misc, Encoder, None, "YENC", Message},
    {"TZvNetworkCalculator", Misc, Plain, Calculator, "CALC"},
    {"TZvSysLogMessage", Misc, Plain, Sheet, "SLMSG"},
    {"TZvUserManager", Misc, Plain, People, "USERS"},
    {"TZvVCard", Misc, Plain, IdCard, "VCARD"},

    {"TZVBLOCKCIPHERINTERCEPT", Intercepts, Intercept, Key, "CIPHER"},
    {"TZVCOMPRESSIONINTERCEPT", Intercepts, Intercept, Squeeze, "ZIP"},
    {"TZVCOMPRESSORKAPZLIB", Misc, Plain, Squeeze, "ZLIB"},
    {"TZVHL7", Clients, Client, Cross, "HL7"},
    {"TZVIMFDECODER", Misc, Decoder, None, "IMF", Message},
    {"TZVIOHANDLERTHROTTLE", IoHandlers, IoHandler, Gauge, "THROT"},
    {"TZVRAWCLIENT", Clients, Client, None, "RAW", Datagram},
    {"TZVRLECOMPRESS", Misc, Encoder, None, "RLE"},
    {"TZVRLEDECOMPRESS", Misc, Decoder, None, "RLE"},
    {"TZVSASLLIST", Sasl, Mechanism, List, "LIST"},
    {"TZVSERVERCOMPRESSIONINTERCEPT", Intercepts, Intercept, Squeeze, "ZIP", OnServer},
    {"TZVSERVERIOHANDLERSSL", IoHandlers, IoHandler, Padlock, "SSL", OnServer},
};

// ---------------------------------------------------------------------------
// Symbols, each in a 12x12 box.

void DrawEnvelope(TCanvas& c, int x, int y, int w, int h) {
  // The box is painted white before its outline, so an envelope hides whatever lies beneath it.
  // Envelopes relies on this to put one letter in front of another.
  c.FillRect(x, y, w, h, White);
  c.FrameRect(x, y, w, h, Ink);
  // The flap is two diagonals running down from the upper corners at 45 degrees. With w = 12, mid
  // is 5 and they end side by side in columns 5 and 6; with w = 9, mid is 4 and both end in column
  // 4. They reach row mid, so h has to be larger than mid + 1 to keep them off the bottom edge.
  int mid = (w - 1) / 2;
  c.Line(x + 1, y + 1, x + mid, y + mid, Ink);
  c.Line(x + w - 2, y + 1, x + w - 1 - mid, y + mid, Ink);
}

// Distance from a point to a segment, with the nearest position clamped to the two ends. The
// points a and b must differ, because their squared distance is the divisor. Link needs the true
// distance here, as it compares it with two radii.
double SegmentDistance(double px, double py, double ax, double ay, double bx, double by) {
  double dx = bx - ax, dy = by - ay;
  double t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  double ex = ax + t * dx - px, ey = ay + t * dy - py;
  return std::sqrt(ex * ex + ey * ey);
}

// A link of a chain: the outline of a capsule round the segment from a to b,
// in the box at (x, y).
void Link(TCanvas& c, int x, int y, double ax, double ay, double bx, double by, TRgb colour) {
  // Tests the centre of each of the 144 pixels in the box, so nothing can spill outside it even
  // where the capsule would.
  for (int j = 0; j < 12; ++j)
    for (int i = 0; i < 12; ++i) {
      double d = SegmentDistance(i + 0.5, j + 0.5, ax, ay, bx, by);
      // Keeps a band 1.6 pixels wide and leaves the middle open. For the link that starts at (2.5,
      // 9.5), pixel (2, 9) has distance 0 and stays empty, while pixel (0, 9) has distance 2 and
      // is drawn.
      if (d > 1.3 && d <= 2.9) c.Plot(x + i, y + j, colour);
    }
}

// The frame covers all but the centre of the 3x3 square, so the fill shows as a single pixel. The
// square is opaque, which is why callers draw their connecting lines first and let the nodes cover
// the line ends.
void Node(TCanvas& c, int x, int y, TRgb fill) {
  c.FillRect(x, y, 3, 3, fill);
  c.FrameRect(x, y, 3, 3, Ink);
}

// A spool of 6 by 7 pixels, half as wide as the symbol box, so that two fit side by side. Here the
// accent is the colour of the thread rather than that of the page; Spools passes a different one
// for each.
void MiniSpool(TCanvas& c, int x, int y, TRgb accent) {
  c.Sprite(x, y,
           {
               "kkkkkk",
               "kmmmmk",
               ".kxxk.",
               ".kzzk.",
               ".kxxk.",
               "kmmmmk",
               "kkkkkk",
           },
           accent);
}

// Draws one symbol with its top-left corner at (x, y). Sprites with fewer than twelve rows leave
// the rest of the box alone, and a leading row of dots moves a picture down in its box. Only Spool
// and Needle hand on the accent; a new sprite using 'x' has to pass it too, or Sprite falls back
// to its default accent, black.
void DrawTopic(TCanvas& c, TTopic topic, int x, int y, TRgb accent) {
  switch (topic) {
    // Draws nothing and is no error. Client and Server test for None before they come here and
    // choose another layout.
    case None: return;
    // Also the main motif of clients that have no topic. It is eleven rows high, so above the
    // arrow of a client, whose head starts at row 11, it still fits.
    case Monitor:
      c.Sprite(x, y,
               {
                   "kkkkkkkkkkkk",
                   "kddddddddddk",
                   "kdwllllllldk",
                   "kdlllllllldk",
                   "kdlllllllldk",
                   "kdlllllllldk",
                   "kdlllllllldk",
                   "kddddddddddk",
                   "kkkkkkkkkkkk",
                   ".....kk.....",
                   "...kkkkkk...",
               });
      return;
    // The two dots in the middle rows are the hole of the wheel: they are left untouched, so the
    // background shows through instead of a painted colour.
    case Gear:
      c.Sprite(x, y,
               {
                   "....kkkk....",
                   ".kk.khhk.kk.",
                   ".khkkhhkkhk.",
                   "..khhhhhhk..",
                   "kkkhhkkhhkkk",
                   "khhhk..khhhk",
                   "khhhk..khhhk",
                   "kkkhhkkhhkkk",
                   "..khhhhhhk..",
                   ".khkkhhkkhk.",
                   ".kk.khhk.kk.",
                   "....kkkk....",
               });
      return;
    // The red block marks the source and the three curves widen to the right, away from it, in the
    // direction that the arrow below also points.
    case Ping:
      c.Sprite(x, y,
               {
                   ".........k..",
                   "......k..k..",
                   "......k...k.",
                   "...k...k..k.",
                   "....k..k..k.",
                   "rr..k..k..k.",
                   "rr..k..k..k.",
                   "....k..k..k.",
                   "...k...k..k.",
                   "......k...k.",
                   "......k..k..",
                   ".........k..",
               });
      return;
    case Clock:
      c.Sprite(x, y,
               {
                   "....kkkk....",
                   "..kkwwwwkk..",
                   ".kwwwwkwwwk.",
                   ".kwwwwkwwwk.",
                   "kwwwwwkwwwwk",
                   "kwwwwwkwwwwk",
                   "kwwwwwkkkkwk",
                   "kwwwwwwwwwwk",
                   ".kwwwwwwwwk.",
                   ".kwwwwwwwwk.",
                   "..kkwwwwkk..",
                   "....kkkk....",
               });
      return;
    // Shared by the day-time client and server in both their TCP and UDP forms. The four carry the
    // same label as well, so kind, page colour and the dashes of the arrow are all that tells them
    // apart.
    case Sun:
      c.Sprite(x, y,
               {
                   ".....oo.....",
                   ".o...oo...o.",
                   "..o......o..",
                   "....kkkk....",
                   "...kyyyyk...",
                   "oo.kyyyyk.oo",
                   "oo.kyyyyk.oo",
                   "...kyyyyk...",
                   "....kkkk....",
                   "..o......o..",
                   ".o...oo...o.",
                   ".....oo.....",
               });
      return;
    case Calendar:
      c.Sprite(x, y,
               {
                   "..k......k..",
                   "kkhkkkkkkhkk",
                   "krrrrrrrrrrk",
                   "krrrrrrrrrrk",
                   "kkkkkkkkkkkk",
                   "kwwwwwwwwwwk",
                   "kwhwhwhwhwwk",
                   "kwwwwwwwwwwk",
                   "kwhwhwhwrwwk",
                   "kwwwwwwwwwwk",
                   "kwhwhwhwwwwk",
                   "kkkkkkkkkkkk",
               });
      return;
    // Nine rows high and moved down by two, which places it in rows 2 to 10 of the box.
    case Envelope: DrawEnvelope(c, x, y + 2, 12, 9); return;
    case StampedEnvelope:
      // The envelope has to come first: the stamp covers columns 8 to 10 of rows 3 to 5, where the
      // right half of the flap has already been drawn. It stays just inside the frame.
      DrawEnvelope(c, x, y + 2, 12, 9);
      c.FillRect(x + 8, y + 3, 3, 3, Rgb(214, 32, 32));
      return;
    case Envelopes:
      // The rear envelope is drawn first, in columns 3 to 11 and rows 0 to 6. The front one then
      // covers its lower left part with columns 0 to 9 and rows 4 to 11. Together they fill the
      // box exactly.
      DrawEnvelope(c, x + 3, y, 9, 7);
      DrawEnvelope(c, x, y + 4, 10, 8);
      return;
    case Globe:
      c.Sprite(x, y,
               {
                   "....kkkk....",
                   "..kkbbnnkk..",
                   ".kbbbnnnnbk.",
                   ".knnbbnnbbk.",
                   "knnnnbbbbbbk",
                   "knnnnnbbbnnk",
                   "kbnnnbbbnnnk",
                   "kbbnnbbbbnnk",
                   ".kbbnbbbbnk.",
                   ".kbbbbbbbbk.",
                   "..kkbbbbkk..",
                   "....kkkk....",
               });
      return;
    case Folder:
      c.Sprite(x, y,
               {
                   "............",
                   "kkkkk.......",
                   "kooook......",
                   "koooookkkkkk",
                   "kooooooooook",
                   "kkkkkkkkkkkk",
                   "kyyyyyyyyyyk",
                   "kyyyyyyyyyyk",
                   "kyyyyyyyyyyk",
                   "kyyyyyyyyyyk",
                   "kkkkkkkkkkkk",
               });
      return;
    // Used for several remote-shell and terminal protocols on both the client and server pages, so
    // the label carries the difference between two of them on the same page, such as REXEC and
    // RSH.
    case Terminal:
      c.Sprite(x, y,
               {
                   "............",
                   "dddddddddddd",
                   "dkkkkkkkkkkd",
                   "dkvkkkkkkkkd",
                   "dkkvkkkkkkkd",
                   "dkkkvkkkkkkd",
                   "dkkvkkkkkkkd",
                   "dkvkkvvvkkkd",
                   "dkkkkkkkkkkd",
                   "dddddddddddd",
               });
      return;
    case Book:
      c.Sprite(x, y,
               {
                   ".kkkkkkkkkk.",
                   ".kmrrrrrrrk.",
                   ".kmrwwwwwrk.",
                   ".kmrrrrrrrk.",
                   ".kmrrrrrrrk.",
                   ".kmrrrrrrrk.",
                   ".kmrrrrrrrk.",
                   ".kmrrrrrrrk.",
                   ".kmrrrrrrrk.",
                   ".kkkkkkkkkk.",
                   ".kwwwwwwwwk.",
                   ".kkkkkkkkkk.",
               });
      return;
    case Tree:
      c.Sprite(x, y,
               {
                   "............",
                   "....kkkk....",
                   "....kyyk....",
                   "....kkkk....",
                   ".....kk.....",
                   ".kkkkkkkkkk.",
                   ".kk......kk.",
                   "kkkk....kkkk",
                   "kbbk....kbbk",
                   "kkkk....kkkk",
               });
      return;
    // The upper arrow points right and the lower one left, with separate colours, for data that
    // goes out and comes back. Each is six rows high, so the two fill the box without overlapping.
    case Echo:
      c.Sprite(x, y,
               {
                   ".......r....",
                   ".......rr...",
                   "rrrrrrrrrr..",
                   "rrrrrrrrrr..",
                   ".......rr...",
                   ".......r....",
                   "....b.......",
                   "...bb.......",
                   "..bbbbbbbbbb",
                   "..bbbbbbbbbb",
                   "...bb.......",
                   "....b.......",
               });
      return;
    case Hand:
      c.Sprite(x, y,
               {
                   "............",
                   "...kk.......",
                   "..kttk......",
                   "..kttk......",
                   "..kttkkkk...",
                   "..kttkttkkk.",
                   "kkkttkttkttk",
                   "kttttttttttk",
                   "kttttttttttk",
                   ".kttttttttk.",
                   "..kttttttk..",
                   "...kkkkkk...",
               });
      return;
    case IdCard:
      c.Sprite(x, y,
               {
                   "............",
                   "kkkkkkkkkkkk",
                   "kwwwwwwwwwwk",
                   "kwkkkkwwwwwk",
                   "kwkttkwkkkwk",
                   "kwkttkwwwwwk",
                   "kwkbbkwkkkwk",
                   "kwkkkkwwwwwk",
                   "kwwwwwwkkkwk",
                   "kwwwwwwwwwwk",
                   "kkkkkkkkkkkk",
               });
      return;
    case Person:
      c.Sprite(x, y,
               {
                   "....kkkk....",
                   "...kttttk...",
                   "...kttttk...",
                   "...kttttk...",
                   "....kttk....",
                   "..kkkkkkkk..",
                   ".kbbbbbbbbk.",
                   "kbbbbbbbbbbk",
                   "kbbbbbbbbbbk",
                   "kbbbbbbbbbbk",
                   "kkkkkkkkkkkk",
               });
      return;
    case People: {
      // Draws a figure of 7 by 9 pixels and uses the sprite accent for the shirt, so the two
      // people differ in colour without a second sprite.
      auto person = [&c](int px, int py, TRgb shirt) {
        c.Sprite(px, py,
                 {
                     "..kkk..",
                     ".ktttk.",
                     ".ktttk.",
                     "..kkk..",
                     ".kkkkk.",
                     "kxxxxxk",
                     "kxxxxxk",
                     "kxxxxxk",
                     "kkkkkkk",
                 },
                 shirt);
      };
      // The green figure is the one behind and must be drawn first. It takes columns 5 to 11 and
      // rows 0 to 8; the blue one, in columns 0 to 6 and rows 3 to 11, then overlaps it in columns
      // 5 and 6.
      person(x + 5, y, Rgb(40, 156, 60));
      person(x, y + 3, Rgb(32, 88, 210));
      return;
    }
    case Multicast:
      // The lines go from the sender to the left edge of each receiver at column 9. They are drawn
      // before the boxes, whose opaque fills then cover the ends and make the joints look clean.
      c.Line(x + 3, y + 5, x + 9, y + 1, Ink);
      c.Line(x + 3, y + 6, x + 9, y + 6, Ink);
      c.Line(x + 3, y + 6, x + 9, y + 10, Ink);
      c.FillRect(x, y + 4, 4, 4, Rgb(214, 32, 32));
      c.FrameRect(x, y + 4, 4, 4, Ink);
      Node(c, x + 9, y, Rgb(32, 88, 210));
      Node(c, x + 9, y + 5, Rgb(32, 88, 210));
      Node(c, x + 9, y + 9, Rgb(32, 88, 210));
      return;
    case Speech:
      // The rear bubble is finished first, with its two-pixel tail and its lines of text, because
      // the front one, from column 4 and row 4 on, paints over its lower right corner. Swapping
      // the two blocks would put the wrong speaker in front.
      c.FillRect(x, y, 9, 6, White);
      c.FrameRect(x, y, 9, 6, Ink);
      c.Plot(x + 2, y + 6, Ink);
      c.Plot(x + 1, y + 7, Ink);
      c.Line(x + 2, y + 2, x + 6, y + 2, Rgb(150, 150, 150));
      c.Line(x + 2, y + 3, x + 4, y + 3, Rgb(150, 150, 150));
      c.FillRect(x + 4, y + 4, 8, 6, Rgb(255, 214, 0));
      c.FrameRect(x + 4, y + 4, 8, 6, Ink);
      c.Plot(x + 9, y + 10, Ink);
      c.Plot(x + 10, y + 11, Ink);
      c.Line(x + 6, y + 6, x + 9, y + 6, Rgb(140, 84, 40));
      c.Line(x + 6, y + 7, x + 8, y + 7, Rgb(140, 84, 40));
      return;
    case Printer:
      c.Sprite(x, y,
               {
                   "...kkkkkk...",
                   "...kwwwwk...",
                   "...kwhhwk...",
                   "...kwwwwk...",
                   "kkkkkkkkkkkk",
                   "kggggggggggk",
                   "kggggggggvgk",
                   "kggggggggggk",
                   "kddddddddddk",
                   "kdkwwwwwwkdk",
                   "kkkwhhhhwkkk",
                   "..kwwwwwwk..",
               });
      return;
    case Newspaper:
      c.Sprite(x, y,
               {
                   "............",
                   "kkkkkkkkkkkk",
                   "kwwwwwwwwwwk",
                   "kwkkkkkkkkwk",
                   "kwwwwwwwwwwk",
                   "kwbbbwhhhhwk",
                   "kwbbbwwwwwwk",
                   "kwbbbwhhhhwk",
                   "kwwwwwwwwwwk",
                   "kwhhhhhhhhwk",
                   "kwwwwwwwwwwk",
                   "kkkkkkkkkkkk",
               });
      return;
    case Quote:
      c.Sprite(x, y,
               {
                   "............",
                   "............",
                   "..kkk...kkk.",
                   ".kbbbk.kbbbk",
                   ".kbbbk.kbbbk",
                   "..kkbk..kkbk",
                   "...kbk...kbk",
                   "..kbk...kbk.",
                   ".kbk...kbk..",
                   ".kk....kk...",
               });
      return;
    case Bars:
      c.Sprite(x, y,
               {
                   "............",
                   "........kkk.",
                   "........krk.",
                   "....kkk.krk.",
                   "....kbk.krk.",
                   "....kbk.krk.",
                   "kkk.kbk.krk.",
                   "knk.kbk.krk.",
                   "knk.kbk.krk.",
                   "knk.kbk.krk.",
                   "kkkkkkkkkkkk",
               });
      return;
    case Network:
      // Drawn from back to front: the crossing lines, then the nodes over their four ends, then
      // the yellow box over columns and rows 3 to 8, which hides the crossing itself. The two
      // short red lines make a 2x2 mark in the centre of the box.
      c.Line(x + 1, y + 1, x + 10, y + 10, Ink);
      c.Line(x + 10, y + 1, x + 1, y + 10, Ink);
      Node(c, x, y, Rgb(32, 88, 210));
      Node(c, x + 9, y, Rgb(32, 88, 210));
      Node(c, x, y + 9, Rgb(32, 88, 210));
      Node(c, x + 9, y + 9, Rgb(32, 88, 210));
      c.FillRect(x + 3, y + 3, 6, 6, Rgb(255, 214, 0));
      c.FrameRect(x + 3, y + 3, 6, 6, Ink);
      c.Line(x + 5, y + 5, x + 6, y + 5, Rgb(214, 32, 32));
      c.Line(x + 5, y + 6, x + 6, y + 6, Rgb(214, 32, 32));
      return;
    case Gauge:
      c.Sprite(x, y,
               {
                   "............",
                   "............",
                   "....kkkk....",
                   "..kkwwwwkk..",
                   ".knwwwwwwrk.",
                   ".kwwwwwwrwk.",
                   "kwwwwwwrwwwk",
                   "kwwwwwrwwwwk",
                   "kwwwwkkwwwwk",
                   "kkkkkkkkkkkk",
               });
      return;
    case Pager:
      c.Sprite(x, y,
               {
                   "............",
                   "............",
                   "kkkkkkkkkkkk",
                   "kddddddddddk",
                   "kdlllllllldk",
                   "kdlkkklkkldk",
                   "kdlllllllldk",
                   "kddddddddddk",
                   "kdhhdhhdhhdk",
                   "kkkkkkkkkkkk",
               });
      return;
    case Sheet:
      c.Sprite(x, y,
               {
                   ".kkkkkkk....",
                   ".kwwwwwkk...",
                   ".kwwwwwkwk..",
                   ".kwwwwwkkkk.",
                   ".kwhhhhhhwk.",
                   ".kwwwwwwwwk.",
                   ".kwhhhhhhwk.",
                   ".kwwwwwwwwk.",
                   ".kwhhhhhhwk.",
                   ".kwwwwwwwwk.",
                   ".kwhhhhwwwk.",
                   ".kkkkkkkkkk.",
               });
      return;
    case Question:
      c.Sprite(x, y,
               {
                   "....kkkk....",
                   "..kkwwwwkk..",
                   ".kwwbbbbwwk.",
                   ".kwbbwwbbwk.",
                   "kwwwwwwbbwwk",
                   "kwwwwwbbwwwk",
                   "kwwwwbbwwwwk",
                   "kwwwwbbwwwwk",
                   ".kwwwwwwwwk.",
                   ".kwwwbbwwwk.",
                   "..kkwwwwkk..",
                   "....kkkk....",
               });
      return;
    case Letters:
      c.FillRect(x, y + 1, 12, 10, White);
      c.FrameRect(x, y + 1, 12, 10, Ink);
      // The text is 3 + 1 + 3 = 7 pixels wide and fills columns 2 to 8 and rows 3 to 7. The red
      // line below it runs over the same columns, so other letters of a different width would need
      // another end point.
      c.Text(x + 2, y + 3, "AB", Rgb(32, 88, 210));
      c.Line(x + 2, y + 9, x + 8, y + 9, Rgb(214, 32, 32));
      return;
    case Trash:
      c.Sprite(x, y,
               {
                   "....kkkk....",
                   "kkkkkkkkkkkk",
                   "khhhhhhhhhhk",
                   "kkkkkkkkkkkk",
                   ".kggdggdggk.",
                   ".kggdggdggk.",
                   ".kggdggdggk.",
                   ".kggdggdggk.",
                   ".kggdggdggk.",
                   ".kggdggdggk.",
                   ".kggdggdggk.",
                   "..kkkkkkkk..",
               });
      return;
    case Gopher:
      c.Sprite(x, y,
               {
                   ".kk......kk.",
                   "kmmkkkkkkmmk",
                   ".kmmmmmmmmk.",
                   "kmmkmmmmkmmk",
                   "kmmmmmmmmmmk",
                   "kmmmmkkmmmmk",
                   "kmmttttttmmk",
                   "kmmttwwttmmk",
                   ".kmmtwwtmmk.",
                   "..kmmmmmmk..",
                   "...kkkkkk...",
               });
      return;
    case Shield:
      c.Sprite(x, y,
               {
                   ".kkkkkkkkkk.",
                   ".kbbbbwwwwk.",
                   ".kbbbbwwwwk.",
                   ".kbbbbwwwwk.",
                   ".kbbbbwwwwk.",
                   ".kwwwwbbbbk.",
                   ".kwwwwbbbbk.",
                   "..kwwwbbbk..",
                   "..kwwwbbbk..",
                   "...kwwbbk...",
                   "....kwbk....",
                   ".....kk.....",
               });
      return;
    case Sock:
      c.Sprite(x, y,
               {
                   "..kkkkkk....",
                   "..kwwwwk....",
                   "..kkkkkk....",
                   "..krrrrk....",
                   "..kwwwwk....",
                   "..krrrrk....",
                   "..krrrrk....",
                   ".krrrrrk....",
                   ".krrrrrrkkk.",
                   ".krrrrrrrrrk",
                   "..krrrrrrwwk",
                   "...kkkkkkkk.",
               });
      return;
    case NoFrost: {
      TRgb ice = Rgb(32, 88, 210);
      // Four strokes that all pass through pixel (6, 6), the centre of the symbol. The eight
      // single pixels that follow widen the ends of the upright and the level stroke into the tips
      // of a snowflake.
      c.Line(x + 6, y + 2, x + 6, y + 10, ice);
      c.Line(x + 2, y + 6, x + 10, y + 6, ice);
      c.Line(x + 3, y + 3, x + 9, y + 9, ice);
      c.Line(x + 9, y + 3, x + 3, y + 9, ice);
      c.Plot(x + 5, y + 2, ice);
      c.Plot(x + 7, y + 2, ice);
      c.Plot(x + 5, y + 10, ice);
      c.Plot(x + 7, y + 10, ice);
      c.Plot(x + 2, y + 5, ice);
      c.Plot(x + 2, y + 7, ice);
      c.Plot(x + 10, y + 5, ice);
      c.Plot(x + 10, y + 7, ice);
      TRgb no = Rgb(214, 32, 32);
      // Centred on the middle of pixel (6, 6) with radius 6.5, so the ring is 13 pixels across and
      // takes one column and one row more than the usual box. The Plain layout has room for that:
      // placed at (6, 2), it covers columns 6 to 18 and rows 2 to 14.
      c.Ring(x + 6.5, y + 6.5, 6.5, 5.2, no);
      // Two neighbouring diagonals make a bar two pixels thick from lower left to upper right.
      // Coming last, it crosses out the snowflake; drawn earlier, it would be cut by the blue
      // strokes.
      c.Line(x + 2, y + 10, x + 10, y + 2, no);
      c.Line(x + 3, y + 10, x + 10, y + 3, no);
      return;
    }
    // The thread mixes the accent with the pink of 'z' in slanting stripes, each row shifted
    // against the one above, so the spool takes on the colour of its page.
    case Spool:
      c.Sprite(x, y,
               {
                   ".kkkkkkkkkk.",
                   ".kmmmmmmmmk.",
                   ".kkkkkkkkkk.",
                   "..kxxzxxzk..",
                   "..kxzxxzxk..",
                   "..kzxxzxxk..",
                   "..kxxzxxzk..",
                   "..kxzxxzxk..",
                   "..kzxxzxxk..",
                   ".kkkkkkkkkk.",
                   ".kmmmmmmmmk.",
                   ".kkkkkkkkkk.",
               },
               accent);
      return;
    case Spools:
      // The top spool covers rows 0 to 6 and the two lower ones rows 5 to 11, so they overlap by
      // two rows. The lower pair is drawn later and stands in front. At six columns each, they
      // fill the full width of the box.
      MiniSpool(c, x + 3, y, Rgb(214, 32, 32));
      MiniSpool(c, x, y + 5, Rgb(32, 88, 210));
      MiniSpool(c, x + 6, y + 5, Rgb(40, 156, 60));
      return;
    // The accent pixels form one thread: they alternate with pink on the spool, run off to its
    // right and climb to the eye of the needle in row 2. The reel is seven columns wide, and the
    // needle keeps to the last three.
    case Needle:
      c.Sprite(x, y,
               {
                   "kkkkkkk..ddd",
                   "kmmmmmk..dwd",
                   "kkkkkkk..dxd",
                   ".kxzxk...xd.",
                   ".kzxxk..x.d.",
                   ".kxzxkxx..d.",
                   ".kzxxk....d.",
                   ".kxzxk....d.",
                   "kkkkkkk...d.",
                   "kmmmmmk...d.",
                   "kkkkkkk...d.",
                   "..........k.",
               },
               accent);
      return;
    case Cookie:
      c.Sprite(x, y,
               {
                   "....kkk.....",
                   "..kkttk.....",
                   ".kttmttk....",
                   ".ktttttk....",
                   "kttmttttk...",
                   "kttttttttkkk",
                   "kttmttttmttk",
                   "kttttttttttk",
                   ".kttmtttttk.",
                   ".ktttttmttk.",
                   "..kkttttkk..",
                   "....kkkk....",
               });
      return;
    case Calculator:
      c.Sprite(x, y,
               {
                   ".kkkkkkkkkk.",
                   ".kddddddddk.",
                   ".kdlllllldk.",
                   ".kdlllllldk.",
                   ".kddddddddk.",
                   ".kdwdwdwdrk.",
                   ".kddddddddk.",
                   ".kdwdwdwdrk.",
                   ".kddddddddk.",
                   ".kdwdwdwdrk.",
                   ".kddddddddk.",
                   ".kkkkkkkkkk.",
               });
      return;
    case Eye:
      c.Sprite(x, y,
               {
                   "............",
                   "............",
                   "....kkkk....",
                   "..kkwwwwkk..",
                   ".kwwwbbwwwk.",
                   "kwwwbkkbwwwk",
                   "kwwwbkkbwwwk",
                   ".kwwwbbwwwk.",
                   "..kkwwwwkk..",
                   "....kkkk....",
               });
      return;
    case Mailbox:
      c.Sprite(x, y,
               {
                   "............",
                   "..kkkkkkkk..",
                   "..kkwwwwkk..",
                   "..kwkwwkwk..",
                   "..kwwkkwwk..",
                   "k.kwwwwwwk.k",
                   "kbkkkkkkkkbk",
                   "kbbbbbbbbbbk",
                   "kbbbwwwwbbbk",
                   "kbbbbbbbbbbk",
                   "kkkkkkkkkkkk",
               });
      return;
    case Cross:
      c.Sprite(x, y,
               {
                   ".kkkkkkkkkk.",
                   "kwwwwwwwwwwk",
                   "kwwwrrrrwwwk",
                   "kwwwrrrrwwwk",
                   "kwrrrrrrrrwk",
                   "kwrrrrrrrrwk",
                   "kwrrrrrrrrwk",
                   "kwrrrrrrrrwk",
                   "kwwwrrrrwwwk",
                   "kwwwrrrrwwwk",
                   "kwwwwwwwwwwk",
                   ".kkkkkkkkkk.",
               });
      return;
    case Squeeze:
      c.Sprite(x, y,
               {
                   "............",
                   "............",
                   "....kkkk....",
                   "....kyyk....",
                   "..r.kyyk.r..",
                   "rrrrkyykrrrr",
                   "rrrrkyykrrrr",
                   "..r.kyyk.r..",
                   "....kyyk....",
                   "....kkkk....",
               });
      return;
    case Padlock:
      c.Sprite(x, y,
               {
                   "....kkkk....",
                   "...kddddk...",
                   "..kdkkkkdk..",
                   "..kdk..kdk..",
                   ".kkkkkkkkkk.",
                   ".kyyyyyyyyk.",
                   ".kyyykkyyyk.",
                   ".kyyykkyyyk.",
                   ".kyyyykyyyk.",
                   ".kyyyyyyyyk.",
                   ".kkkkkkkkkk.",
               });
      return;
    // A small key lying on its side, with untouched pixels as the hole in its bow. It is a symbol
    // beside a motif and separate from the upright key that DrawMotif draws for a Mechanism.
    case Key:
      c.Sprite(x, y,
               {
                   "............",
                   "............",
                   "............",
                   ".kkkk.......",
                   "kyyyyk......",
                   "ky..ykkkkkkk",
                   "ky..yyyyyyyk",
                   "kyyyykkykkyk",
                   ".kkkk.kykkyk",
                   "......kkkkkk",
               });
      return;
    case Bug:
      c.Sprite(x, y,
               {
                   "...k....k...",
                   "....k..k....",
                   "....kkkk....",
                   "k..kkkkkk..k",
                   ".kkrrkkrrkk.",
                   "..krrkkrrk..",
                   "kkkrrkkrrkkk",
                   "..krrkkrrk..",
                   ".kkrrkkrrkk.",
                   "k..krkkrk..k",
                   "....kkkk....",
               });
      return;
    // Shared by the event log and by the server intercept that logs events; the sheet or the
    // funnel at the left shows which is which.
    case Lightning:
      c.Sprite(x, y,
               {
                   ".....kkkkk..",
                   "....kyyyk...",
                   "...kyyyk....",
                   "..kyyyk.....",
                   ".kyyyykkkk..",
                   ".kkkkyyyyk..",
                   "....kyyyk...",
                   "...kyyk.....",
                   "..kyyk......",
                   "..kyk.......",
                   ".kk.........",
               });
      return;
    case Floppy:
      c.Sprite(x, y,
               {
                   "kkkkkkkkkkk.",
                   "kbbhhhhhbbbk",
                   "kbbhhdhhbbbk",
                   "kbbhhhhhbbbk",
                   "kbbbbbbbbbbk",
                   "kbwwwwwwwwbk",
                   "kbwhhhhhhwbk",
                   "kbwwwwwwwwbk",
                   "kbwhhhhhhwbk",
                   "kbwwwwwwwwbk",
                   "kkkkkkkkkkkk",
               });
      return;
    // The three waves are separated by blank rows. Both the stream handler and the stream log use
    // them, even with the same label, so there the motif and the page colour make the difference.
    case Waves:
      c.Sprite(x, y,
               {
                   "..bb....bb..",
                   ".b..b..b..b.",
                   "b....bb....b",
                   "............",
                   "..cc....cc..",
                   ".c..c..c..c.",
                   "c....cc....c",
                   "............",
                   "..bb....bb..",
                   ".b..b..b..b.",
                   "b....bb....b",
               });
      return;
    case Stack:
      c.Sprite(x, y,
               {
                   ".kkkkkkkkkk.",
                   "kyyyyyyyyyyk",
                   "kyyyyyyyyyyk",
                   "kkkkkkkkkkkk",
                   "kooooooooook",
                   "kooooooooook",
                   "kkkkkkkkkkkk",
                   "krrrrrrrrrrk",
                   "krrrrrrrrrrk",
                   ".kkkkkkkkkk.",
               });
      return;
    case Chain:
      // Both links slant from lower left to upper right. The grey one is drawn first, so where the
      // two bands meet the orange one lies on top. Both segments are given in box units and not in
      // canvas coordinates.
      Link(c, x, y, 2.5, 9.5, 5.0, 6.5, Rgb(80, 80, 80));
      Link(c, x, y, 6.5, 5.5, 9.0, 2.5, Rgb(238, 134, 0));
      return;
    case Hash:
      c.Sprite(x, y,
               {
                   "............",
                   "...bb..bb...",
                   "...bb..bb...",
                   ".bbbbbbbbbb.",
                   "...bb..bb...",
                   "...bb..bb...",
                   "...bb..bb...",
                   ".bbbbbbbbbb.",
                   "...bb..bb...",
                   "...bb..bb...",
               });
      return;
    case Certificate:
      c.Sprite(x, y,
               {
                   "............",
                   "kkkkkkkkkkkk",
                   "kwwwwwwwwwwk",
                   "kwhhhhhhhhwk",
                   "kwwwwwwwwwwk",
                   "kwhhhhhhwwwk",
                   "kwwwwwwooowk",
                   "kwhhhwwooowk",
                   "kwwwwwwooowk",
                   "kkkkkkkrkrkk",
                   ".......r.r..",
               });
      return;
    // The green arrow is part of the sprite and crosses the left edge of the frame, so the door is
    // entered from the left. The arrow has six columns outside the door, counting the frame
    // itself.
    case Door:
      c.Sprite(x, y,
               {
                   ".....kkkkkkk",
                   ".....kmmmmmk",
                   ".....kmmmmmk",
                   ".....knmmmmk",
                   ".....knnmmmk",
                   "nnnnnnnnnmmk",
                   "nnnnnnnnnmyk",
                   ".....knnmmmk",
                   ".....knmmmmk",
                   ".....kmmmmmk",
                   ".....kmmmmmk",
                   ".....kkkkkkk",
               });
      return;
    case Hourglass:
      c.Sprite(x, y,
               {
                   ".kkkkkkkkkk.",
                   "..kyyyyyyk..",
                   "...kyyyyk...",
                   "....kyyk....",
                   ".....kk.....",
                   "....kwyk....",
                   "...kwwywk...",
                   "..kwyyyywk..",
                   "..kyyyyyyk..",
                   ".kkkkkkkkkk.",
               });
      return;
    case List:
      c.Sprite(x, y,
               {
                   "............",
                   "bb.kkkkkkkk.",
                   "bb..........",
                   "............",
                   "bb.kkkkkkk..",
                   "bb..........",
                   "............",
                   "bb.kkkkkkkkk",
                   "bb..........",
                   "............",
                   "bb.kkkkkk...",
                   "bb..........",
               });
      return;
  }
  // Reached only by a topic without a case. Throwing stops the run, where falling through would
  // leave a picture that has a motif and a label but no symbol.
  throw EArt("unknown symbol");
}

// ---------------------------------------------------------------------------
// The kinds' motifs.

void SmallMonitor(TCanvas& c, int x, int y) {
  // A smaller monitor of 11 by 10 pixels for clients that also have a symbol. Drawn at column 13
  // it ends at column 23, the last one, and its bottom row, 9, leaves row 10 free above the head
  // of the arrow.
  c.Sprite(x, y,
           {
               "kkkkkkkkkkk",
               "kdddddddddk",
               "kdwlllllldk",
               "kdllllllldk",
               "kdllllllldk",
               "kdllllllldk",
               "kdddddddddk",
               "kkkkkkkkkkk",
               "....kkk....",
               "..kkkkkkk..",
           });
}

void Tower(TCanvas& c, int x, int y, TRgb accent) {
  // Eight columns wide and 17 rows high, exactly MotifHeight, so it must be drawn at y = 0: lower
  // down, the label would cover its foot. The accent appears only as the strip next to the bottom.
  c.Sprite(x, y,
           {
               "kkkkkkkk",
               "kgggggdk",
               "kgkkkkdk",
               "kgggggdk",
               "kgkkkkdk",
               "kgggggdk",
               "kgvgggdk",
               "kgggggdk",
               "kgggggdk",
               "kghghgdk",
               "kgggggdk",
               "kghghgdk",
               "kgggggdk",
               "kghghgdk",
               "kgggggdk",
               "kxxxxxdk",
               "kkkkkkkk",
           },
           accent);
}

void Rack(TCanvas& c, int x, int y) {
  // Twelve columns by five rows, made to go under a symbol. At y = 12 it fills rows 12 to 16, the
  // last ones before the label.
  c.Sprite(x, y,
           {
               "kkkkkkkkkkkk",
               "kgvghhhhhhgk",
               "kkkkkkkkkkkk",
               "kgvghhhhhhgk",
               "kkkkkkkkkkkk",
           });
}

// A right-pointing arrow whose shaft is rows y+2 and y+3 and whose head,
// six rows high, ends at x1.
void Arrow(TCanvas& c, int x0, int x1, int y, bool dashed) {
  // Read from the lowest bit, the dashed pattern draws three pixels and skips two. Over a shaft in
  // columns 0 to 20 that gives 0 to 2, 5 to 7, 10 to 12, 15 to 17 and 20. Both shaft rows start at
  // x0, so their gaps line up and look like one thick dashed line.
  std::uint32_t pattern = dashed ? 0b00111 : 1;
  int period = dashed ? 5 : 1;
  c.Line(x0, y + 2, x1 - 3, y + 2, Ink, pattern, period);
  c.Line(x0, y + 3, x1 - 3, y + 3, Ink, pattern, period);
  // Builds the head from three upright strokes, widening away from the tip: 2 pixels at x1, 4 at
  // x1 - 1 and 6 at x1 - 2. It stays solid for datagrams too. The shaft ends at x1 - 3, directly
  // against it.
  for (int i = 0; i < 3; ++i) c.Line(x1 - i, y + 2 - i, x1 - i, y + 3 + i, Ink);
}

// Draws everything above the label, within rows 0 to 16. The kind picks the layout, and the fixed
// columns in each case are chosen so that parts next to each other do not run together. Sprites
// are opaque except for their dots, so the order of calls matters wherever parts cross.
void DrawMotif(TCanvas& c, const TGlyph& g) {
  TRgb accent = PageColour(g.Page);
  bool dashed = g.Flags & Datagram;
  switch (g.Kind) {
    case Client:
      if (g.Topic == None) {
        // The monitor is twelve columns wide, so starting at column 6 centres it in 24.
        DrawTopic(c, Monitor, 6, 0, accent);
      } else {
        DrawTopic(c, g.Topic, 0, 0, accent);
        SmallMonitor(c, 13, 0);
      }
      // With y = 11 the shaft lies in rows 13 and 14 and the head in rows 11 to 16, the bottom of
      // the motif area. The symbol ends at row 11, on the left, and the head starts at column 21,
      // so they do not touch.
      Arrow(c, 0, 23, 11, dashed);
      return;
    case Server:
      if (g.Topic == None) {
        // Eight columns from column 8 on, which centres the tower. The early return leaves out the
        // arrow, so the Datagram flag would not show on a server without a topic.
        Tower(c, 8, 0, accent);
        return;
      }
      DrawTopic(c, g.Topic, 0, 0, accent);
      Tower(c, 16, 0, accent);
      // The arrow stops at column 14, leaving column 15 blank before the tower at columns 16 to
      // 23, so it seems to run towards the tower and not through it.
      Arrow(c, 0, 14, 11, dashed);
      return;
    case Mapped:
      DrawTopic(c, g.Topic, 0, 0, accent);
      Tower(c, 13, 0, accent);
      // Here the arrow must follow the tower. The tower stands in columns 13 to 20, the shaft
      // crosses it, and the head comes out on its right in columns 21 to 23, which shows traffic
      // being passed on. Drawn the other way round, the tower would hide most of the crossing.
      Arrow(c, 0, 23, 11, dashed);
      return;
    case Intercept:
    case Log:
    case IoHandler:
    case Mechanism: {
      // The four sprites are all eleven columns wide, which leaves column 11 blank between them
      // and the symbol at column 12. A replacement must keep to that width and to 17 rows. The key
      // of a Mechanism contains no 'x', so it gets no accent and looks the same on whichever page
      // it is used.
      if (g.Kind == Intercept)
        c.Sprite(0, 0,
                 {
                     "kkkkkkkkkkk",
                     "kgggggggggk",
                     "kkkkkkkkkkk",
                     ".kxxxxxxxk.",
                     ".kxxxxxxxk.",
                     "..kxxxxxk..",
                     "...kxxxk...",
                     "....kxk....",
                     "....kxk....",
                     "....kxk....",
                     "....kkk....",
                     "...........",
                     ".....b.....",
                     "....bbb....",
                     ".....b.....",
                 },
                 accent);
      else if (g.Kind == Log)
        c.Sprite(0, 0,
                 {
                     "kkkkkkkk...",
                     "kwwwwwwkk..",
                     "kwwwwwwkwk.",
                     "kwwwwwwkkkk",
                     "kwxxxxxxxwk",
                     "kwwwwwwwwwk",
                     "kwxxxxxwwwk",
                     "kwwwwwwwwwk",
                     "kwxxxxxxxwk",
                     "kwwwwwwwwwk",
                     "kwxxxxwwwwk",
                     "kwwwwwwwwwk",
                     "kwxxxxxxxwk",
                     "kwwwwwwwwwk",
                     "kwxxxxxwwwk",
                     "kwwwwwwwwwk",
                     "kkkkkkkkkkk",
                 },
                 accent);
      else if (g.Kind == IoHandler)
        c.Sprite(0, 0,
                 {
                     "..kkk.kkk..",
                     "..khk.khk..",
                     "..khk.khk..",
                     "..khk.khk..",
                     "kkkkkkkkkkk",
                     "kxxxxxxxxxk",
                     "kxwxxxxxxxk",
                     "kxxxxxxxxxk",
                     "kxxxxxxxxxk",
                     ".kxxxxxxxk.",
                     "..kxxxxxk..",
                     "...kkkkk...",
                     "....kdk....",
                     "....kdk....",
                     "....kdk....",
                     "....kdk....",
                     "....kkk....",
                 },
                 accent);
      else
        c.Sprite(0, 0,
                 {
                     "...kkkkk...",
                     "..kyyyyyk..",
                     ".kyykkkyyk.",
                     ".kyk...kyk.",
                     ".kyk...kyk.",
                     ".kyykkkyyk.",
                     "..kyyyyyk..",
                     "...kyyyk...",
                     "....kyk....",
                     "....kyk....",
                     "....kykkk..",
                     "....kyyyk..",
                     "....kykkk..",
                     "....kyk....",
                     "....kykkk..",
                     "....kyyyk..",
                     "....kkkkk..",
                 });
      if (g.Flags & OnServer) {
        // With a rack the symbol moves up to row 0, so that its twelve rows and the five of the
        // rack add up to the 17 available.
        DrawTopic(c, g.Topic, 12, 0, accent);
        Rack(c, 12, 12);
      } else {
        // Without a rack the symbol sits in rows 2 to 13, which leaves two rows above and three
        // below, close to the middle of the motif area.
        DrawTopic(c, g.Topic, 12, 2, accent);
      }
      return;
    }
    case Encoder:
    case Decoder: {
      bool encode = g.Kind == Encoder;
      // The readable side, an envelope or a sheet of paper, at column x. The sheet is eight
      // columns wide and the envelope nine, so both leave columns 9 to 14 free for the arrow,
      // whether x is 0 or 15.
      auto plain = [&c, &g](int x) {
        if (g.Flags & Message)
          DrawEnvelope(c, x, 4, 9, 8);
        else
          c.Sprite(x, 3,
                   {
                       "kkkkkk..",
                       "kwwwwkk.",
                       "kwhhwkwk",
                       "kwwwwkkk",
                       "kwhhhhwk",
                       "kwwwwwwk",
                       "kwhhhhwk",
                       "kwwwwwwk",
                       "kwhhhwwk",
                       "kkkkkkkk",
                   });
      };
      // The coded side is the same for every coder, so it says nothing about the format; that is
      // left to the label. It is nine columns wide and fills columns 0 to 8 or 15 to 23.
      auto coded = [&c](int x) {
        c.Sprite(x, 3,
                 {
                     "ddddddddd",
                     "dkkkkkkkd",
                     "dkvkvvkkd",
                     "dkkkkkkkd",
                     "dkvvkvkkd",
                     "dkkkkkkkd",
                     "dkvkvkvkd",
                     "dkkkkkkkd",
                     "dkvvkvvkd",
                     "ddddddddd",
                 });
      };
      // The arrow points right in both cases, so swapping the two sides is what separates an
      // encoder from a decoder. Without it TZvEncoderMIME and TZvDecoderMIME, which share their
      // label, would come out identical and PaletteBitmaps would stop the run.
      if (encode) {
        plain(0);
        coded(15);
      } else {
        coded(0);
        plain(15);
      }
      // The shaft takes columns 9 to 11 and the head columns 12 to 14, exactly the gap between the
      // sides. It is solid whatever the flags say, as no datagrams are involved.
      Arrow(c, 9, 14, 3, false);
      return;
    }
    // The symbol stands alone, centred in columns 6 to 17, with no arrow and no motif.
    case Plain: DrawTopic(c, g.Topic, 6, 2, accent); return;
  }
  throw EArt("unknown kind");
}

// A tag in the page's colour, as narrow as the label allows and never
// touching the corners.
void DrawLabel(TCanvas& c, const TGlyph& g) {
  // The label is measured before anything is painted. "TELNET" is 19 pixels of letters plus 5
  // gaps, exactly the 24 that fit; one more letter would throw, and the message names both the
  // label and its class.
  int textWidth = TextWidth(g.Label);
  if (textWidth > Side) throw EArt(std::string("the label ") + g.Label + " of " + g.Class + " is too wide");
  // Allows two pixels of margin on each side while there is room. "DNS" is 12 wide, so its tag is
  // 16, from column 4 to 19, with the text in columns 6 to 17. "SIMPLE" is 23 wide and its tag is
  // held at 24.
  int width = std::min(Side, textWidth + 4);
  int x = (Side - width) / 2;
  int top = MotifHeight, height = Side - MotifHeight;
  c.FillRect(x, top, width, height, PageColour(g.Page));
  // Puts the background back into the four corner pixels, which rounds the tag. This is more than
  // decoration: a tag of full width begins at column 0, and without this step it would cover the
  // bottom-left pixel that Draw checks.
  for (int corner : {x, x + width - 1}) {
    c.Plot(corner, top, Background);
    c.Plot(corner, top + height - 1, Background);
  }
  // Starting at top + 1, the five font rows are rows 18 to 22. They stay clear of the corner rows
  // 17 and 23, so the text cannot colour a corner that was just cleared.
  c.Text((Side - textWidth + 1) / 2, top + 1, g.Label, White);
}

// Makes one finished file from one table row. The canvas has scale 1, so each pixel lands exactly
// where it was placed, and At may be used for the check below, which it would refuse on a finer
// canvas.
TBytes Draw(const TGlyph& g) {
  TCanvas c(Side, Side, Background);
  DrawMotif(c, g);
  DrawLabel(c, g);
  // Checked last, on the finished picture, so it covers motif and label alike. Row Side - 1 is the
  // bottom one, since y counts downwards on the canvas.
  if (c.At(0, Side - 1) != Background) throw EArt(std::string("the picture of ") + g.Class + " covers its corner");
  return c.BmpFile();
}

std::string UpperCase(std::string s) {
  // The inner cast is needed because toupper takes an int that has to be EOF or the value of an
  // unsigned char; a plain char may be negative.
  for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

}  // namespace

// Returns one file for each table row, the core ones first and otherwise in table order. An error
// in a single row, such as a label that is too wide, throws and discards the whole result, so
// callers get a complete set or none.
std::vector<TArtFile> PaletteBitmaps() {
  std::vector<TArtFile> files;
  // Maps the bytes of each finished file to the class it was drawn for, which lets the error
  // message name both classes of a clash.
  std::map<TBytes, std::string> seen;
  auto add = [&](const char* folder, const TGlyph& g) {
    TArtFile file{std::string(folder) + "/res/bitmaps/" + UpperCase(g.Class) + ".bmp", Draw(g)};
    // This copies the data into the map, and the file itself is moved into the result only
    // afterwards. Moving it first would store empty bytes here, and the second picture would
    // already count as a duplicate.
    auto [at, fresh] = seen.emplace(file.Data, g.Class);
    // Two rows with the same page, kind, topic, label and flags end here. TZvDayTime and
    // TZvDayTimeUDP, for example, differ only in Datagram, so it is the gaps in the arrow that let
    // both through. The check spans both tables, because they share the one map.
    if (!fresh) throw EArt(std::string("the pictures of ") + at->second + " and " + g.Class + " are identical");
    files.push_back(std::move(file));
  };
  for (const TGlyph& g : CoreGlyphs) add("core", g);
  for (const TGlyph& g : ProtocolGlyphs) add("protocols", g);
  return files;
}

}  // namespace Zvart
