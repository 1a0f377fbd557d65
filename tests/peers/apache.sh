#!/usr/bin/env bash
# A private Apache for the HTTP client tests, with everything in one temp
# folder: its own config, a test CA made at start by openssl, a server
# certificate for 127.0.0.1 only, Basic and Digest areas that also serve
# WebDAV (mod_dav_fs, written by www-data), a CGI that answers
# in chunks, and beside it a small Python server (http-echo.py) for what
# Apache will not do on demand: echo a request, stall mid-body, end a body by
# closing.
#
#   apache.sh start DIR   prints HTTP_PORT=, HTTPS_PORT=, ECHO_PORT=, CA_FILE=,
#                         DOCUMENT_ROOT=, APACHE_PID= and ECHO_PID= once both
#                         servers answer; the user is "tuser" with the
#                         password "S3cret pass" in both areas
#   apache.sh stop PID... stops those processes
#   apache.sh fixture-start FILE   starts both in a new temp folder and writes
#                                  the lines above, and PEER_DIR=, to FILE
#   apache.sh fixture-stop FILE    stops what FILE names, keeps its logs in
#                                  FILE's name with -logs for .env, removes
#                                  its folder
set -euo pipefail

peers="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
user=tuser
password='S3cret pass'
realm='Quillmast tests'

# Debian's own interpreter where there is one: a version manager's shim on
# PATH can take a second to start.
python=python3
[[ -x /usr/bin/python3 ]] && python=/usr/bin/python3

# Two ports that were free a moment ago.
free_ports() {
  "$python" -c '
import socket
held = [socket.socket() for _ in range(2)]
for s in held:
    s.bind(("127.0.0.1", 0))
print(" ".join(str(s.getsockname()[1]) for s in held))'
}

make_certificates() {
  local dir=$1
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
    -subj '/CN=Quillmast test CA' -keyout "$dir/ca.key" -out "$dir/ca.pem" 2>/dev/null
  # The certificate names 127.0.0.1 alone, so "localhost" is a wrong host name.
  openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj '/CN=127.0.0.1' \
    -keyout "$dir/server.key" -out "$dir/server.csr" 2>/dev/null
  printf 'subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n' > "$dir/server.ext"
  openssl x509 -req -in "$dir/server.csr" -CA "$dir/ca.pem" -CAkey "$dir/ca.key" -CAcreateserial \
    -days 2 -extfile "$dir/server.ext" -out "$dir/server.pem" 2>/dev/null
}

make_content() {
  local www=$1
  mkdir -p "$www/basic" "$www/digest" "$www/cgi"
  printf 'hello from apache\n' > "$www/hello.txt"
  printf 'basic secret\n' > "$www/basic/secret.txt"
  printf 'digest secret\n' > "$www/digest/secret.txt"
  # No Content-Length: Apache sends the output chunked.
  cat > "$www/cgi/chunked" <<'CGI'
#!/bin/sh
printf 'Content-Type: text/plain\r\n\r\n'
i=0
while [ $i -lt 1000 ]; do
  printf 'line %04d of the chunked answer\n' $i
  i=$((i + 1))
done
CGI
  chmod 755 "$www/cgi/chunked"
  # Answers as its query asks: status=N (200 unless given) with body=TEXT; or,
  # with echo=1, 200 and a JSON object whose "message" is a JSON text of what
  # arrived (method, Content-Type, X-QM-Token, body).
  cat > "$www/cgi/answer" <<'CGI'
#!/usr/bin/python3
import json, os, sys, urllib.parse
query = urllib.parse.parse_qs(os.environ.get("QUERY_STRING", ""), keep_blank_values=True)
status = query.get("status", ["200"])[0]
data = sys.stdin.buffer.read(int(os.environ.get("CONTENT_LENGTH") or 0))
if "echo" in query:
    arrived = {"method": os.environ.get("REQUEST_METHOD"), "contentType": os.environ.get("CONTENT_TYPE"),
               "token": os.environ.get("HTTP_X_QM_TOKEN"), "body": data.decode("utf-8")}
    body = json.dumps({"message": json.dumps(arrived)}).encode()
else:
    body = query.get("body", [""])[0].encode()
sys.stdout.buffer.write(b"Status: " + status.encode() + b"\r\nContent-Type: text/plain\r\n"
                        + b"Content-Length: " + str(len(body)).encode() + b"\r\n\r\n" + body)
CGI
  chmod 755 "$www/cgi/answer"
  # A token endpoint of an OAuth provider, for the flow's tests. A code is
  # good when the test left its PKCE challenge in oauth/<sha256 of the code>
  # and the verifier sent hashes to it; a refresh token always is. The
  # tokens given name what arrived.
  mkdir -p "$www/oauth"
  cat > "$www/cgi/oauth-token" <<'CGI'
#!/usr/bin/python3
import base64, hashlib, json, os, sys, urllib.parse
data = sys.stdin.buffer.read(int(os.environ.get("CONTENT_LENGTH") or 0)).decode()
form = {k: v[0] for k, v in urllib.parse.parse_qs(data, keep_blank_values=True).items()}
def answer(status, body):
    body = json.dumps(body).encode()
    sys.stdout.buffer.write(b"Status: " + status + b"\r\nContent-Type: application/json\r\n"
                            + b"Content-Length: " + str(len(body)).encode() + b"\r\n\r\n" + body)
if form.get("grant_type") == "refresh_token":
    answer(b"200", {"access_token": "refreshed " + form.get("refresh_token", "")})
    sys.exit()
code = form.get("code", "")
stored = os.path.join(os.path.dirname(__file__), "..", "oauth", hashlib.sha256(code.encode()).hexdigest())
verifier = form.get("code_verifier", "").encode()
challenge = base64.urlsafe_b64encode(hashlib.sha256(verifier).digest()).rstrip(b"=").decode()
try:
    expected = open(stored).read()
except OSError:
    expected = None
if form.get("grant_type") != "authorization_code" or expected != challenge:
    answer(b"400", {"error": "invalid_grant"})
else:
    answer(b"200", {"access_token": "access for " + code, "refresh_token": "r+f&r=e/sh", "expires_in": 3600,
                    "token_type": "bearer", "scope": form.get("redirect_uri", "")})
CGI
  chmod 755 "$www/cgi/oauth-token"
}

write_config() {
  local dir=$1 http_port=$2 https_port=$3 echo_port=$4 modules
  modules=$(dirname "$(dpkg -L apache2-bin | grep '/mod_ssl.so$')")
  local module
  {
    for module in mpm_event authz_core authn_core authn_file auth_basic auth_digest authz_user \
                  mime alias cgid ssl dav dav_fs; do
      echo "LoadModule ${module}_module $modules/mod_$module.so"
    done
    cat <<CONF
ServerName 127.0.0.1
ServerRoot $dir
DefaultRuntimeDir $dir/run
PidFile $dir/run/apache.pid
Mutex file:$dir/run
ScriptSock $dir/run/cgid.sock
ErrorLog $dir/error.log
LogLevel warn
# After the status, how the request's body was framed: its Content-Length
# and Transfer-Encoding, "-" where absent.
LogFormat "%r %>s %{Content-Length}i %{Transfer-Encoding}i" requests
CustomLog $dir/access.log requests
User www-data
Group www-data
Listen 127.0.0.1:$http_port
Listen 127.0.0.1:$https_port
KeepAlive On
MaxKeepAliveRequests 0
KeepAliveTimeout 30
EnableSendfile On
TypesConfig /etc/mime.types
DocumentRoot $dir/www
<Directory $dir/www>
  Require all granted
</Directory>
ScriptAlias /cgi/ $dir/www/cgi/
DAVLockDB $dir/davlock/locks
<Location /basic>
  AuthType Basic
  AuthName "$realm"
  AuthUserFile $dir/basic.users
  Require valid-user
  Dav On
</Location>
<Location /basic/away>
  Redirect 302 http://127.0.0.1:$echo_port/echo
</Location>
<Location /basic/moved>
  Redirect 302 /basic/secret.txt
</Location>
<Location /digest>
  AuthType Digest
  AuthName "$realm"
  AuthDigestProvider file
  AuthUserFile $dir/digest.users
  AuthDigestDomain /digest/
  Require valid-user
  Dav On
</Location>
<VirtualHost 127.0.0.1:$https_port>
  SSLEngine on
  SSLCertificateFile $dir/server.pem
  SSLCertificateKeyFile $dir/server.key
</VirtualHost>
CONF
  } > "$dir/httpd.conf"
}

# A server that died is a zombie of this script until reaped: kill -0 still
# finds it.
alive() {
  local state
  state=$(cut -d' ' -f3 "/proc/$1/stat" 2>/dev/null) && [[ $state != Z ]]
}

wait_until_listening() {
  local port=$1 pid=$2 log=$3 tries=0
  until (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do
    tries=$((tries + 1))
    if ((tries > 500)) || ! alive "$pid"; then
      echo "apache.sh: nothing listens on $port; see $log" >&2
      return 1
    fi
    sleep 0.01
  done
}

start() {
  local dir=$1
  mkdir -p "$dir/run" "$dir/www"
  # Apache's workers run as www-data and must reach the content.
  chmod 755 "$dir"
  make_certificates "$dir"
  make_content "$dir/www"
  printf '%s:%s\n' "$user" "$(openssl passwd -apr1 "$password")" > "$dir/basic.users"
  printf '%s:%s:%s\n' "$user" "$realm" "$(printf '%s' "$user:$realm:$password" | md5sum | cut -d' ' -f1)" \
    > "$dir/digest.users"
  chmod 644 "$dir/basic.users" "$dir/digest.users" "$dir/server.key"
  # The WebDAV areas are written by Apache's workers.
  mkdir -p "$dir/davlock"
  chown -R www-data:www-data "$dir/www/basic" "$dir/www/digest" "$dir/davlock"

  "$python" "$peers/http-echo.py" > "$dir/echo.port" 2> "$dir/echo.log" &
  local echo_pid=$!
  local tries=0
  until [[ -s "$dir/echo.port" ]]; do
    tries=$((tries + 1))
    if ((tries > 500)) || ! alive "$echo_pid"; then
      echo "apache.sh: the echo server did not start; see $dir/echo.log" >&2
      kill "$echo_pid" 2>/dev/null || true
      return 1
    fi
    sleep 0.01
  done
  local echo_port
  echo_port=$(head -n1 "$dir/echo.port")

  local http_port https_port
  read -r http_port https_port < <(free_ports)
  write_config "$dir" "$http_port" "$https_port" "$echo_port"
  apache2 -f "$dir/httpd.conf" -DFOREGROUND >> "$dir/error.log" 2>&1 &
  local apache_pid=$!
  if ! wait_until_listening "$http_port" "$apache_pid" "$dir/error.log" \
      || ! wait_until_listening "$https_port" "$apache_pid" "$dir/error.log"; then
    kill "$apache_pid" "$echo_pid" 2>/dev/null || true
    return 1
  fi
  echo "HTTP_PORT=$http_port"
  echo "HTTPS_PORT=$https_port"
  echo "ECHO_PORT=$echo_port"
  echo "CA_FILE=$dir/ca.pem"
  echo "DOCUMENT_ROOT=$dir/www"
  echo "APACHE_PID=$apache_pid"
  echo "ECHO_PID=$echo_pid"
}

stop() {
  local pid
  for pid in "$@"; do
    kill "$pid" 2>/dev/null || true
  done
}

fixture_start() {
  local file=$1 dir
  dir=$(mktemp -d "${TMPDIR:-/tmp}/qm-http-peer-XXXXXX")
  mkdir -p "$(dirname "$file")"
  if ! start "$dir" > "$file.new"; then
    rm -rf -- "$dir" "$file.new"
    return 1
  fi
  echo "PEER_DIR=$dir" >> "$file.new"
  mv "$file.new" "$file"
}

fixture_stop() {
  local file=$1
  [[ -f "$file" ]] || return 0
  local dir apache echo_pid
  dir=$(sed -n 's/^PEER_DIR=//p' "$file")
  apache=$(sed -n 's/^APACHE_PID=//p' "$file")
  echo_pid=$(sed -n 's/^ECHO_PID=//p' "$file")
  stop "$apache" "$echo_pid"
  # Apache writes to its folder until it has gone.
  local tries=0
  while alive "$apache" && ((tries < 300)); do
    tries=$((tries + 1))
    sleep 0.01
  done
  # The logs stay beside the file, in the build folder, for the next look.
  local logs=${file%.env}-logs
  mkdir -p "$logs"
  cp -f -- "$dir"/*.log "$logs/" 2>/dev/null || true
  rm -rf -- "$dir" "$file"
}

case ${1:-} in
  start) start "${2:?start needs a folder}" ;;
  stop) shift; stop "$@" ;;
  fixture-start) fixture_start "${2:?fixture-start needs a file}" ;;
  fixture-stop) fixture_stop "${2:?fixture-stop needs a file}" ;;
  *) echo "usage: $0 start DIR | stop PID... | fixture-start FILE | fixture-stop FILE" >&2; exit 2 ;;
esac
