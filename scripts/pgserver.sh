# Sourced by scripts/test: a throwaway PostgreSQL server for the server engine's tests.
# start_test_server starts it on a free port of 127.0.0.1 with a role "veltika" (LOGIN
# CREATEDB, a random password) and exports its coordinates as VELTIKA_PG_HOST, _PORT, _USER
# and _PASSWORD, and its data folder as VELTIKA_PG_DATA; stop_test_server stops it and
# removes its folder. Tests that need the server skip without these variables (and fail
# instead when CI=true).

PG_TEST_DIR=""
PG_AS=()

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()'
}

start_test_server() {
  local bin
  bin="$(pg_config --bindir)"
  PG_TEST_DIR="$(mktemp -d /tmp/veltika-pg.XXXXXX)"
  local password port
  password="$(head -c 24 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')"
  port="$(free_port)"
  printf '%s\n' "$password" > "$PG_TEST_DIR/pw"
  # The server refuses to run as root: there it runs as the postgres system user.
  if [ "$(id -u)" -eq 0 ]; then
    chown -R postgres: "$PG_TEST_DIR"
    PG_AS=(runuser -u postgres --)
  fi
  "${PG_AS[@]}" "$bin/initdb" -D "$PG_TEST_DIR/pg" -U postgres --pwfile="$PG_TEST_DIR/pw" \
    --auth-local=trust --auth-host=scram-sha-256 -E UTF8 --locale=C.UTF-8 --lc-collate=C --no-sync >/dev/null
  rm -f "$PG_TEST_DIR/pw"
  "${PG_AS[@]}" "$bin/pg_ctl" -D "$PG_TEST_DIR/pg" -l "$PG_TEST_DIR/log" -w -t 30 \
    -o "-k $PG_TEST_DIR -p $port -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=200" start >/dev/null
  "${PG_AS[@]}" psql -X -q -h "$PG_TEST_DIR" -p "$port" -U postgres -d postgres -v ON_ERROR_STOP=1 \
    -c "CREATE ROLE veltika LOGIN CREATEDB PASSWORD '$password'" >/dev/null
  export VELTIKA_PG_HOST=127.0.0.1 VELTIKA_PG_PORT="$port" VELTIKA_PG_USER=veltika VELTIKA_PG_PASSWORD="$password"
  export VELTIKA_PG_DATA="$PG_TEST_DIR/pg" # the stress harness restarts the server with pg_ctl
  echo "Test database server: 127.0.0.1:$port"
}

stop_test_server() {
  [ -n "$PG_TEST_DIR" ] || return 0
  if [ -f "$PG_TEST_DIR/pg/postmaster.pid" ]; then
    "${PG_AS[@]}" "$(pg_config --bindir)/pg_ctl" -D "$PG_TEST_DIR/pg" -m fast -w stop >/dev/null || true
  fi
  rm -rf "$PG_TEST_DIR"
  PG_TEST_DIR=""
}
