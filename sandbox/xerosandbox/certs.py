"""Test certificate authority and server certificate, made with the openssl
command the first time a state directory is used.

Files in the state directory: ca.pem (the CA certificate clients trust),
ca.key, server.pem and server.key (certificate for 127.0.0.1 and localhost,
issued by the CA). Keys are EC P-256 so that creation takes milliseconds, and
are readable by the owner only.
"""
import os
import subprocess
import tempfile


def _openssl(*args):
    subprocess.run(["openssl", *args], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.PIPE)


def ensure_certificates(state_dir):
    """Create the CA and server certificate unless present; return the paths
    (ca_file, cert_file, key_file)."""
    ca_file = os.path.join(state_dir, "ca.pem")
    ca_key = os.path.join(state_dir, "ca.key")
    cert_file = os.path.join(state_dir, "server.pem")
    key_file = os.path.join(state_dir, "server.key")
    if all(os.path.exists(p) for p in (ca_file, ca_key, cert_file, key_file)):
        return ca_file, cert_file, key_file
    old_umask = os.umask(0o077)
    try:
        with tempfile.TemporaryDirectory(dir=state_dir) as tmp:
            t_ca, t_ca_key = os.path.join(tmp, "ca.pem"), os.path.join(tmp, "ca.key")
            t_cert, t_key = os.path.join(tmp, "server.pem"), os.path.join(tmp, "server.key")
            csr, ext = os.path.join(tmp, "server.csr"), os.path.join(tmp, "ext.cnf")
            _openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                     "-nodes", "-keyout", t_ca_key, "-out", t_ca, "-days", "3650",
                     "-subj", "/O=Xero Sandbox/CN=Xero Sandbox Test CA",
                     "-addext", "basicConstraints=critical,CA:TRUE",
                     "-addext", "keyUsage=critical,keyCertSign,cRLSign")
            _openssl("req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                     "-nodes", "-keyout", t_key, "-out", csr,
                     "-subj", "/O=Xero Sandbox/CN=localhost")
            with open(ext, "w") as f:
                f.write("basicConstraints=CA:FALSE\n"
                        "keyUsage=critical,digitalSignature,keyEncipherment\n"
                        "extendedKeyUsage=serverAuth\n"
                        "subjectAltName=IP:127.0.0.1,DNS:localhost\n")
            _openssl("x509", "-req", "-in", csr, "-CA", t_ca, "-CAkey", t_ca_key,
                     "-set_serial", "0x" + os.urandom(8).hex(), "-days", "825",
                     "-sha256", "-extfile", ext, "-out", t_cert)
            # Move the key files first and the CA certificate last, so that a
            # present ca.pem means a complete set.
            for src, dst in ((t_key, key_file), (t_cert, cert_file), (t_ca_key, ca_key),
                             (t_ca, ca_file)):
                os.replace(src, dst)
    finally:
        os.umask(old_umask)
    return ca_file, cert_file, key_file
