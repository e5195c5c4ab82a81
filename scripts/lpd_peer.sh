#!/usr/bin/env bash
# Runs a real line printer daemon on loopback for the tests, isolated from the system's own.
#
#   lpd_peer.sh bsd FOLDER PORT          BSD lpd (package lpr), queue "hq"
#   lpd_peer.sh lprng FOLDER PORT ROOT   LPRng unpacked in ROOT (scripts/setup.sh unpacks it,
#                                        since it conflicts with lpr and cups-client), queue
#                                        "hq", which refuses clients whose source port is
#                                        outside 721-731
#   lpd_peer.sh cups FOLDER PORT         cups-lpd (package cups), started for each connection
#                                        by socat as inetd would, handing its jobs to a CUPS
#                                        scheduler of its own (socket FOLDER/cups.sock) with
#                                        the stopped queue "hq"
#   lpd_peer.sh scheduler FOLDER PORT SERVERBIN [NAME=VALUE ...]
#                                        a CUPS scheduler (package cups-daemon) of its own on
#                                        127.0.0.1:PORT, whose backends are those of
#                                        SERVERBIN/backend (the test puts them there; the
#                                        other helper folders are linked to the system's),
#                                        with the variables set for every program it runs;
#                                        its spool folder is FOLDER/queue, its log FOLDER/log
#
# The daemon listens on 127.0.0.1:PORT and keeps the jobs it receives in FOLDER/queue: the
# queue never prints (BSD lpd's printer is a FIFO that nobody reads; LPRng's queue holds
# every job; the CUPS queue is stopped and keeps its data files "d%05d-001"). Both daemons have their paths compiled in (/etc/printcap, /etc/lprng,
# /var/spool/lpd, /run, /dev/printer), so they run in a mount namespace of their own where
# /etc and /dev are overlays whose changes land in FOLDER, and /run and /var/spool are
# empty; /etc/hosts answers the loopback names and /etc/nsswitch.conf looks hosts up in
# files only, so that no resolver is ever asked. The daemon runs in a PID namespace too:
# when this script's process ends (the test kills it), everything the daemon started ends.
# Needs root.
set -euo pipefail

kind=${1:?kind}

folder=${2:?folder}
port=${3:?port}
mkdir -p "$folder"/{etc,etc-work,dev,dev-work,queue,run}
chmod 0755 "$folder"
printf '127.0.0.1\tlocalhost %s\n::1\tlocalhost ip6-localhost\n' "$(hostname)" >"$folder/etc/hosts"
printf 'passwd: files\ngroup: files\nshadow: files\nhosts: files\n' >"$folder/etc/nsswitch.conf"
: >"$folder/log"

case "$kind" in
  bsd)
    daemon=/usr/sbin/lpd
    [ -x "$daemon" ] || { echo "BSD lpd is not installed (package lpr)" >&2; exit 2; }
    mkfifo "$folder/hold"
    # sh and sf: no banner page and no form feed, so the data file stays as it was sent;
    # mx#0: no size limit.
    printf 'hq|held test queue:\\\n\t:lp=%s/hold:sd=%s/queue:lf=%s/log:sh:sf:mx#0:\n' \
      "$folder" "$folder" "$folder" >"$folder/etc/printcap"
    printf 'localhost\n' >"$folder/etc/hosts.lpd"
    chown lp:lp "$folder/queue" "$folder/hold" "$folder/log"
    chmod 0775 "$folder/queue"
    start="$daemon -b 127.0.0.1 $port"
    ;;
  lprng)
    root=${4:?LPRng root}
    daemon=$root/usr/sbin/lpd
    [ -x "$daemon" ] || { echo "LPRng is not unpacked in $root" >&2; exit 2; }
    mkdir -p "$folder/etc/lprng"
    # ah: every job is held when it arrives, so nothing is printed or removed.
    printf 'hq:sd=%s/queue:lp=/dev/null:sh:sf:ah:mx=0\n' "$folder" >"$folder/etc/printcap"
    printf '# LPRng for the tests\n' >"$folder/etc/lprng/lpd.conf"
    printf 'REJECT NOT PORT=721-731\nDEFAULT ACCEPT\n' >"$folder/etc/lprng/lpd.perms"
    chown daemon:daemon "$folder/queue" "$folder/log"
    chmod 0755 "$folder/queue"
    start="$daemon -F -p 127.0.0.1%$port -L $folder/log"
    ;;
  cups)
    for program in /usr/sbin/cupsd /usr/lib/cups/daemon/cups-lpd /usr/bin/socat; do
      [ -x "$program" ] || { echo "$program is not installed (packages cups, socat)" >&2; exit 2; }
    done
    mkdir -p "$folder"/{cups,cups/ppd,queue/tmp,cache,state}
    cat >"$folder/cups-files.conf" <<END
ServerRoot $folder/cups
RequestRoot $folder/queue
TempDir $folder/queue/tmp
CacheDir $folder/cache
StateDir $folder/state
ErrorLog $folder/log
AccessLog $folder/log
PageLog $folder/log
User lp
Group lp
END
    cat >"$folder/cupsd.conf" <<END
Listen $folder/cups.sock
LogLevel warn
Browsing No
DefaultAuthType None
WebInterface No
PreserveJobFiles Yes
<Location />
  Order allow,deny
  Allow all
</Location>
END
    # A raw queue that is stopped: jobs stay queued with their data files.
    cat >"$folder/cups/printers.conf" <<END
<Printer hq>
Info held test queue
DeviceURI file:///dev/null
State Stopped
StateMessage held
Accepting Yes
Shared Yes
JobSheets none none
ErrorPolicy stop-printer
</Printer>
END
    chown -R root:lp "$folder"
    chmod -R g+rwX "$folder"
    # One cups-lpd per connection, as inetd runs it; -n: it takes the client's address as its
    # name instead of looking it up. Each one's exit status is added to FOLDER/cups-lpd.status
    # when it ends, so that a test knows when a connection has been dealt with.
    printf '#!/bin/sh\n/usr/lib/cups/daemon/cups-lpd -n -h %s/cups.sock\necho "exit $?" >>%s/cups-lpd.status\n' \
      "$folder" "$folder" >"$folder/cups-lpd.sh"
    : >"$folder/cups-lpd.status"
    # socat starts taking connections once the scheduler listens. Once the client has closed
    # its end, socat gives cups-lpd up to 600 s to hand the job to the scheduler (by default
    # it would end it after half a second, which a loaded machine may need for a large job).
    start="/usr/sbin/cupsd -f -c $folder/cupsd.conf -s $folder/cups-files.conf &
      tries=0
      while [ ! -S $folder/cups.sock ] && [ \$tries -lt 400 ]; do
        sleep 0.05
        tries=\$((tries + 1))
      done
      socat -t 600 TCP-LISTEN:$port,bind=127.0.0.1,fork,reuseaddr EXEC:'/bin/sh $folder/cups-lpd.sh'"
    ;;
  scheduler)
    serverbin=${4:?server bin folder}
    settings=""
    for setting in "${@:5}"; do
      settings+="SetEnv ${setting%%=*} ${setting#*=}"$'\n'
    done
    [ -x /usr/sbin/cupsd ] || { echo "cupsd is not installed (package cups-daemon)" >&2; exit 2; }
    # The scheduler runs only helpers owned by root in folders nobody else may write.
    for helper in cgi-bin daemon driver filter monitor notifier; do
      [ -e "$serverbin/$helper" ] || ln -s "/usr/lib/cups/$helper" "$serverbin/$helper"
    done
    mkdir -p "$folder"/{cups,cups/ppd,queue/tmp,cache,state}
    cat >"$folder/cups-files.conf" <<END
ServerRoot $folder/cups
ServerBin $serverbin
RequestRoot $folder/queue
TempDir $folder/queue/tmp
CacheDir $folder/cache
StateDir $folder/state
ErrorLog $folder/log
AccessLog $folder/log
PageLog $folder/log
User lp
Group lp
$settings
END
    # Loopback only, no name looked up, no browsing; anybody on loopback may administer it.
    cat >"$folder/cupsd.conf" <<END
Listen 127.0.0.1:$port
ServerName localhost
HostNameLookups Off
LogLevel debug
MaxLogSize 0
Browsing No
BrowseLocalProtocols none
DefaultAuthType None
WebInterface No
PreserveJobFiles No
PreserveJobHistory Yes
JobRetryInterval 1
JobRetryLimit 50
<Location />
  Order allow,deny
  Allow all
</Location>
<Location /admin>
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
END
    chown -R root:lp "$folder/cups" "$folder/queue" "$folder/cache" "$folder/state"
    chmod -R g+rwX "$folder/cups" "$folder/queue" "$folder/cache" "$folder/state"
    chmod 0755 "$folder/queue/tmp"
    start="/usr/sbin/cupsd -f -c $folder/cupsd.conf -s $folder/cups-files.conf"
    # The namespace's own processes in /proc, which a program the scheduler runs may read
    # about itself (a sanitizer's leak check reads its threads there).
    own_proc="mount -t proc proc /proc"
    ;;
  *)
    echo "unknown kind $kind" >&2
    exit 2
    ;;
esac

exec unshare --mount --pid --fork --kill-child sh -c "
  set -e
  mount --make-rprivate /
  mount -t overlay overlay -o lowerdir=/etc,upperdir=$folder/etc,workdir=$folder/etc-work /etc
  mount -t overlay overlay -o lowerdir=/dev,upperdir=$folder/dev,workdir=$folder/dev-work /dev
  ${own_proc:-true}
  mount -t tmpfs tmpfs /run
  mkdir -p /run/lprng
  chown daemon /run/lprng
  mount -t tmpfs tmpfs /var/spool
  mkdir -p /var/spool/lpd
  $start &
  wait \$! || true
  # BSD lpd puts itself in the background: stay until the test ends the namespace.
  exec sleep 2147483647
"
