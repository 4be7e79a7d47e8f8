# Shared by the benchmarks: a Release velmora-cli, and a vsftpd on loopback
# serving a folder to anonymous users, where the host path LIB/FILE.MEMBER is
# the file FILE.MEMBER in the folder LIB. Source this file; it defines
# build_cli and start_vsftpd.

# build_cli TOP BUILD_DIR: brings velmora-cli there up to date with the
# sources (a build folder left from an earlier tree would otherwise measure
# that tree); sets cli.
build_cli() {
  local top=$1 build=$2
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_TESTS=OFF \
      -DVELMORA_BUILD_APP=OFF >/dev/null
  fi
  cmake --build "$build" --target velmora-cli -j2 >/dev/null
  cli=$build/cli/velmora-cli
}

# start_vsftpd ROOT LOGFILE [CERT KEY]: starts vsftpd, sets VSFTPD_PORT and
# VSFTPD_PID. With a certificate and its key it also offers explicit TLS
# (plain sessions still work), data connections reusing the control
# connection's TLS session as vsftpd requires by default. VSFTPD_EXTRA holds
# further configuration lines.
start_vsftpd() {
  local root=$1 log=$2 cert=${3:-} key=${4:-} conf tls=""
  conf=$(mktemp)
  VSFTPD_PORT=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
  if [ -n "$cert" ]; then
    tls="ssl_enable=YES
allow_anon_ssl=YES
force_anon_logins_ssl=NO
force_anon_data_ssl=NO
ssl_ciphers=HIGH
rsa_cert_file=$cert
rsa_private_key_file=$key"
  fi
  cat >"$conf" <<CONF
listen=YES
listen_address=127.0.0.1
listen_port=$VSFTPD_PORT
background=NO
run_as_launching_user=YES
seccomp_sandbox=NO
anonymous_enable=YES
no_anon_password=YES
anon_root=$root
local_enable=NO
write_enable=YES
anon_upload_enable=YES
anon_other_write_enable=YES
anon_mkdir_write_enable=YES
anon_umask=022
allow_writeable_chroot=YES
port_enable=YES
pasv_enable=YES
connect_from_port_20=NO
ascii_upload_enable=YES
ascii_download_enable=YES
max_clients=0
max_per_ip=0
idle_session_timeout=600
data_connection_timeout=600
xferlog_enable=NO
log_ftp_protocol=YES
vsftpd_log_file=$log
dual_log_enable=NO
syslog_enable=NO
$tls
${VSFTPD_EXTRA:-}
CONF
  /usr/sbin/vsftpd "$conf" &
  VSFTPD_PID=$!
  for _ in $(seq 50); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$VSFTPD_PORT") 2>/dev/null; then return 0; fi
    sleep 0.1
  done
  echo "vsftpd did not start" >&2
  return 1
}
